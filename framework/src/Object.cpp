/*
 * Implements the exception objects and the functions that throw them. The throw helpers allocate
 * each exception on the heap and throw its address, so the code that finally handles one must call
 * Delete on it. GetErrorMessage copies a text into the caller's buffer and returns FALSE when it
 * has none to give.
 */
#include "FwkException.h"
#include <cstring>

CObject::~CObject() {}

void CException::Delete() { delete this; }

BOOL CException::GetErrorMessage(char* szError, UINT nMaxError, UINT* pnHelpContext) const
{
    if (pnHelpContext) *pnHelpContext = 0;
    if (szError && nMaxError) szError[0] = '\0';
    return FALSE;
}

BOOL CSimpleException::GetErrorMessage(char* szError, UINT nMaxError, UINT* pnHelpContext) const
{
    if (pnHelpContext) *pnHelpContext = 0;
    if (!szError || !nMaxError) return FALSE;
    lstrcpynA(szError, m_pszMessage, (int)nMaxError);
    return m_pszMessage[0] != '\0';
}

BOOL CAtlException::GetErrorMessage(char* szError, UINT nMaxError, UINT* pnHelpContext) const
{
    if (pnHelpContext) *pnHelpContext = 0;
    if (!szError || !nMaxError) return FALSE;
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                             (DWORD)m_hr, 0, szError, nMaxError, nullptr);
    if (n == 0) wsprintfA(szError, "System error 0x%08lX.", (unsigned long)m_hr);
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
