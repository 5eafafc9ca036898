#include "FwkException.h"
#include "FwkString.h"
#include "FwkWnd.h"
#include "Fault.h"
#include <cstdlib>
#include <cstring>

CRuntimeClass CObject::classCObject = { "CObject", sizeof(CObject), 0xFFFF, nullptr, nullptr, nullptr, nullptr };

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const
{
    for (const CRuntimeClass* p = this; p; p = p->m_pfnGetBaseClass ? p->m_pfnGetBaseClass() : nullptr)
        if (p == pBaseClass) return TRUE;
    return FALSE;
}

CRuntimeClass* CObject::GetRuntimeClass() const { return RUNTIME_CLASS(CObject); }
CObject::~CObject() {}
void CObject::Serialize(CArchive&) {}
BOOL CObject::IsKindOf(const CRuntimeClass* pClass) const { return GetRuntimeClass()->IsDerivedFrom(pClass); }

namespace {
// Thrown when there is no memory for a new exception; never deleted.
CMemoryException g_outOfMemory(FALSE);
} // namespace

void* CObject::operator new(size_t nSize)
{
    void* p = std::malloc(nSize ? nSize : 1);
    if (!p) throw &g_outOfMemory;
    return p;
}
// GCC pairs the new-expressions of this file with free and warns, not seeing that this class's own
// operator new is malloc.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpragmas"
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void CObject::operator delete(void* p) noexcept { std::free(p); }
#pragma GCC diagnostic pop

IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CSimpleException, CException)
IMPLEMENT_DYNAMIC(CMemoryException, CSimpleException)
IMPLEMENT_DYNAMIC(CInvalidArgException, CSimpleException)
IMPLEMENT_DYNAMIC(CNotSupportedException, CSimpleException)
IMPLEMENT_DYNAMIC(CResourceException, CSimpleException)
IMPLEMENT_DYNAMIC(CUserException, CSimpleException)
IMPLEMENT_DYNAMIC(CAtlException, CException)

CException::~CException() {}

// Only an auto-deleting exception is on the heap (the host framework's rule, since its Delete,
// not ours, runs when a host deletes one).
void CException::Delete()
{
    if (m_bAutoDelete > 0) delete this;
}

BOOL CException::GetErrorMessage(char* szError, UINT nMaxError, UINT* pnHelpContext) const
{
    if (pnHelpContext) *pnHelpContext = 0;
    if (szError && nMaxError) szError[0] = '\0';
    return FALSE;
}

BOOL CException::GetErrorMessage(char* szError, UINT nMaxError, UINT* pnHelpContext)
{
    return static_cast<const CException*>(this)->GetErrorMessage(szError, nMaxError, pnHelpContext);
}

int CException::ReportError(UINT nType, UINT nMessageID)
{
    char text[512] = "";
    if (!GetErrorMessage(text, sizeof text) || !text[0]) {
        CString loaded;
        if (nMessageID && loaded.LoadString(nMessageID)) lstrcpynA(text, loaded, sizeof text);
        else lstrcpynA(text, "No error message is available.", sizeof text);
    }
    return AfxMessageBox(text, nType);
}

CSimpleException::~CSimpleException() {}

void CSimpleException::Init(const char* message)
{
    lstrcpynA(m_szMessage, message ? message : "", sizeof m_szMessage);
    m_bInitialized = TRUE;
    m_bLoaded = m_szMessage[0] != '\0';
    m_nResourceID = 0;
}

BOOL CSimpleException::GetErrorMessage(char* szError, UINT nMaxError, UINT* pnHelpContext) const
{
    if (pnHelpContext) *pnHelpContext = 0;
    if (!szError || !nMaxError) return FALSE;
    lstrcpynA(szError, m_szMessage, (int)nMaxError);
    return m_szMessage[0] != '\0';
}

BOOL CAtlException::GetErrorMessage(char* szError, UINT nMaxError, UINT* pnHelpContext) const
{
    if (pnHelpContext) *pnHelpContext = 0;
    if (!szError || !nMaxError) return FALSE;
    // Made whole first, then cut to the caller's buffer, which may be smaller than any text.
    char text[512];
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             (DWORD)m_hr, 0, text, sizeof text, nullptr);
    while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == ' ')) --n;
    text[n] = '\0';
    if (n == 0) wsprintfA(text, "System error 0x%08lX.", (unsigned long)m_hr);
    lstrcpynA(szError, text, (int)nMaxError);
    return TRUE;
}

void AfxThrowMemoryException() { throw new CMemoryException; }
void AfxThrowInvalidArgException() { throw new CInvalidArgException; }
void AfxThrowNotSupportedException() { throw new CNotSupportedException; }
void AfxThrowResourceException() { throw new CResourceException; }
void AfxThrowUserException() { throw new CUserException; }

void AtlThrow(HRESULT hr)
{
    // Out of memory becomes the memory exception, so one handler covers both; this call throws and
    // does not come back.
    if (hr == E_OUTOFMEMORY) AfxThrowMemoryException();
    throw new CAtlException(hr);
}

void AtlThrowLastWin32()
{
    DWORD err = GetLastError();
    if (err == ERROR_NOT_ENOUGH_MEMORY || err == ERROR_OUTOFMEMORY) AfxThrowMemoryException();
    // HRESULT_FROM_WIN32(0) is S_OK, which would report success, so a zero code is replaced first.
    throw new CAtlException(HRESULT_FROM_WIN32(err ? err : ERROR_INVALID_DATA));
}

namespace {
volatile LONG g_faultKind = FwkFaultNone;
volatile LONG g_faultAfter = 0;
} // namespace

void FwkInjectFault(int kind, long after)
{
    InterlockedExchange(&g_faultAfter, after < 0 ? 0 : after);
    InterlockedExchange(&g_faultKind, kind);
}

void FwkCheckFault()
{
    if (g_faultKind == FwkFaultNone || InterlockedDecrement(&g_faultAfter) >= 0) return;
    switch (InterlockedExchange(&g_faultKind, FwkFaultNone)) {
    case FwkFaultMemory: AfxThrowMemoryException();
    case FwkFaultInvalidArg: AfxThrowInvalidArgException();
    case FwkFaultNotSupported: AfxThrowNotSupportedException();
    case FwkFaultResource: AfxThrowResourceException();
    case FwkFaultUser: AfxThrowUserException();
    case FwkFaultWin32: SetLastError(ERROR_ACCESS_DENIED); AtlThrowLastWin32();
    default: return;
    }
}
