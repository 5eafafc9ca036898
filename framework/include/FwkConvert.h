// ANSI to UTF-16 conversion with a 128-character inline buffer and heap memory beyond it.
#pragma once
#include "FwkException.h"

class FWK_API CA2W
{
public:
    // Converts with code page nCodePage (CP_THREAD_ACP for the calling thread's ANSI code page).
    // A failed conversion throws the memory exception or CAtlException.
    CA2W(const char* psz, UINT nCodePage);
    ~CA2W();
    CA2W(const CA2W&) = delete;
    CA2W& operator=(const CA2W&) = delete;
    operator const wchar_t*() const { return m_psz; }
    const wchar_t* c_str() const { return m_psz; }
private:
    wchar_t* m_psz;
    wchar_t m_szBuffer[128];
};
