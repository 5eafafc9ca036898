// Exception classes and throw helpers. Thrown objects are heap-allocated and caught by pointer;
// the catcher calls Delete(). The classes are laid out as the host framework's release build lays
// out its own (members and virtual slots), so that a host which catches one as its CException*
// (the 2008 runtime matches the type by name) can ask for its text, report it and delete it.
#pragma once
#include "FwkObject.h"

// Slots after CObject's: GetErrorMessage in its non-const and const forms (the host's compiler
// puts overloads in reverse order of declaration; both forms give the same text), ReportError.
class FWK_API CException : public CObject
{
    DECLARE_DYNAMIC(CException)
public:
    CException() : m_bAutoDelete(TRUE) {}
    explicit CException(BOOL bAutoDelete) : m_bAutoDelete(bAutoDelete) {}
    // Frees a heap-allocated exception; one made with bAutoDelete FALSE stays.
    void Delete();

    // Copies a short description into szError; returns FALSE when there is none.
    virtual BOOL GetErrorMessage(char* szError, UINT nMaxError, UINT* pnHelpContext = nullptr) const;
    virtual BOOL GetErrorMessage(char* szError, UINT nMaxError, UINT* pnHelpContext = nullptr);
    // A message box with the text (or string nMessageID, or a general one); returns its button.
    virtual int ReportError(UINT nType = MB_OK, UINT nMessageID = 0);

    ~CException() override;
    BOOL m_bAutoDelete;
};

// The text lives in the object, so that an out-of-memory report needs no allocation.
class FWK_API CSimpleException : public CException
{
    DECLARE_DYNAMIC(CSimpleException)
public:
    CSimpleException() { Init(""); }
    explicit CSimpleException(BOOL bAutoDelete) : CException(bAutoDelete) { Init(""); }
    ~CSimpleException() override;
    using CException::GetErrorMessage;
    BOOL GetErrorMessage(char* szError, UINT nMaxError, UINT* pnHelpContext = nullptr) const override;
protected:
    CSimpleException(const char* message, BOOL bAutoDelete) : CException(bAutoDelete) { Init(message); }
    void Init(const char* message);
    BOOL m_bInitialized;
    BOOL m_bLoaded;
    char m_szMessage[128];
    UINT m_nResourceID; // 0: the text was set, not loaded
};

class FWK_API CMemoryException : public CSimpleException
{
    DECLARE_DYNAMIC(CMemoryException)
public:
    explicit CMemoryException(BOOL bAutoDelete = TRUE) : CSimpleException("Out of memory.", bAutoDelete) {}
};

class FWK_API CInvalidArgException : public CSimpleException
{
    DECLARE_DYNAMIC(CInvalidArgException)
public:
    CInvalidArgException() : CSimpleException("Encountered an improper argument.", TRUE) {}
};

class FWK_API CNotSupportedException : public CSimpleException
{
    DECLARE_DYNAMIC(CNotSupportedException)
public:
    CNotSupportedException() : CSimpleException("Unsupported operation was attempted.", TRUE) {}
};

class FWK_API CResourceException : public CSimpleException
{
    DECLARE_DYNAMIC(CResourceException)
public:
    CResourceException() : CSimpleException("A required resource was unavailable.", TRUE) {}
};

// Data exchange failed; the user has already been told.
class FWK_API CUserException : public CSimpleException
{
    DECLARE_DYNAMIC(CUserException)
public:
    CUserException() : CSimpleException("", TRUE) {}
};

// A Win32 call failed; m_hr holds the HRESULT made from its last error.
class FWK_API CAtlException : public CException
{
    DECLARE_DYNAMIC(CAtlException)
public:
    explicit CAtlException(HRESULT hr) : m_hr(hr) {}
    using CException::GetErrorMessage;
    BOOL GetErrorMessage(char* szError, UINT nMaxError, UINT* pnHelpContext = nullptr) const override;
    HRESULT m_hr;
};

static_assert(sizeof(CException) == 8, "CException: vtable, m_bAutoDelete");
static_assert(sizeof(CSimpleException) == 148, "CSimpleException: the text and its state follow");

[[noreturn]] FWK_API void AfxThrowMemoryException();
[[noreturn]] FWK_API void AfxThrowInvalidArgException();
[[noreturn]] FWK_API void AfxThrowNotSupportedException();
[[noreturn]] FWK_API void AfxThrowResourceException();
[[noreturn]] FWK_API void AfxThrowUserException();
[[noreturn]] FWK_API void AtlThrow(HRESULT hr);
// Throws the memory exception for ERROR_NOT_ENOUGH_MEMORY / ERROR_OUTOFMEMORY, else CAtlException.
[[noreturn]] FWK_API void AtlThrowLastWin32();

// For tests: after `after` more of the framework's string allocations succeed, the next one throws
// the exception of `kind` (a FwkFault value) instead; kind FwkFaultNone disarms it.
enum FwkFault
{
    FwkFaultNone = 0,
    FwkFaultMemory = 1,
    FwkFaultInvalidArg = 2,
    FwkFaultNotSupported = 3,
    FwkFaultResource = 4,
    FwkFaultUser = 5,
    FwkFaultWin32 = 6,
};
extern "C" FWK_API void __cdecl FwkInjectFault(int kind, long after);
