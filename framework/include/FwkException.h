// Exception classes and throw helpers. Thrown objects are heap-allocated and caught by pointer;
// the catcher calls Delete().
#pragma once
#include "FwkObject.h"

class FWK_API CException : public CObject
{
public:
    void Delete();
    // Copies a short description into szError; returns FALSE when there is none.
    virtual BOOL GetErrorMessage(char* szError, UINT nMaxError, UINT* pnHelpContext = nullptr) const;
};

class FWK_API CSimpleException : public CException
{
public:
    explicit CSimpleException(const char* message) : m_pszMessage(message) {}
    BOOL GetErrorMessage(char* szError, UINT nMaxError, UINT* pnHelpContext = nullptr) const override;
private:
    const char* m_pszMessage;
};

class FWK_API CMemoryException : public CSimpleException
{
public:
    CMemoryException() : CSimpleException("Out of memory.") {}
};

class FWK_API CInvalidArgException : public CSimpleException
{
public:
    CInvalidArgException() : CSimpleException("Encountered an improper argument.") {}
};

class FWK_API CNotSupportedException : public CSimpleException
{
public:
    CNotSupportedException() : CSimpleException("Unsupported operation was attempted.") {}
};

class FWK_API CResourceException : public CSimpleException
{
public:
    CResourceException() : CSimpleException("A required resource was unavailable.") {}
};

// Data exchange failed; the user has already been told.
class FWK_API CUserException : public CSimpleException
{
public:
    CUserException() : CSimpleException("") {}
};

// A Win32 call failed; m_hr holds the HRESULT made from its last error.
class FWK_API CAtlException : public CException
{
public:
    explicit CAtlException(HRESULT hr) : m_hr(hr) {}
    BOOL GetErrorMessage(char* szError, UINT nMaxError, UINT* pnHelpContext = nullptr) const override;
    HRESULT m_hr;
};

[[noreturn]] FWK_API void AfxThrowMemoryException();
[[noreturn]] FWK_API void AfxThrowInvalidArgException();
[[noreturn]] FWK_API void AfxThrowNotSupportedException();
[[noreturn]] FWK_API void AfxThrowResourceException();
[[noreturn]] FWK_API void AfxThrowUserException();
[[noreturn]] FWK_API void AtlThrow(HRESULT hr);
// Throws the memory exception for ERROR_NOT_ENOUGH_MEMORY / ERROR_OUTOFMEMORY, else CAtlException.
[[noreturn]] FWK_API void AtlThrowLastWin32();
