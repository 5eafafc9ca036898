/*
 * Converts a code page string to UTF-16 for the object's lifetime, using an inner buffer for up to
 * 127 bytes plus the terminator and the process heap beyond that. A null input stays null.
 */
#include "FwkConvert.h"

CA2W::CA2W(const char* psz, UINT nCodePage) : m_psz(m_szBuffer)
{
    m_szBuffer[0] = L'\0';
    if (!psz) { m_psz = nullptr; return; }
    int nLength = lstrlenA(psz) + 1;
    if (nLength > 128) {
        // Enough for any result: one UTF-16 unit per input byte at most.
        m_psz = static_cast<wchar_t*>(HeapAlloc(GetProcessHeap(), 0, sizeof(wchar_t) * nLength));
        if (!m_psz) { m_psz = m_szBuffer; AfxThrowMemoryException(); }
    }
    if (MultiByteToWideChar(nCodePage, 0, psz, nLength, m_psz, nLength) == 0) {
        // Saved because HeapFree may change the last error that AtlThrowLastWin32 reads.
        DWORD err = GetLastError();
        if (m_psz != m_szBuffer) HeapFree(GetProcessHeap(), 0, m_psz);
        m_psz = m_szBuffer;
        SetLastError(err);
        AtlThrowLastWin32();
    }
}

CA2W::~CA2W()
{
    if (m_psz && m_psz != m_szBuffer) HeapFree(GetProcessHeap(), 0, m_psz);
}
