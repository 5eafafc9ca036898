#include "FwkString.h"
#include "FwkApp.h"
#include "FwkException.h"
#include <cstdio>
#include <cstring>
#include <cstdlib>

namespace {

struct StringData
{
    int nLength;
    int nCapacity; // characters, without the terminator; 0 for the shared empty text
};

struct EmptyString
{
    StringData header;
    char text[4];
};
EmptyString g_empty = { { 0, 0 }, { 0, 0, 0, 0 } };

inline StringData* Header(char* psz) { return reinterpret_cast<StringData*>(psz) - 1; }
inline const StringData* Header(const char* psz) { return reinterpret_cast<const StringData*>(psz) - 1; }
inline char* EmptyText() { return g_empty.text; }

char* Allocate(int nCapacity)
{
    auto* p = static_cast<StringData*>(std::malloc(sizeof(StringData) + nCapacity + 1));
    if (!p) AfxThrowMemoryException();
    p->nLength = 0;
    p->nCapacity = nCapacity;
    char* psz = reinterpret_cast<char*>(p + 1);
    psz[0] = '\0';
    return psz;
}

void Release(char* psz)
{
    if (psz != EmptyText()) std::free(Header(psz));
}

int SafeLength(const char* psz) { return psz ? static_cast<int>(std::strlen(psz)) : 0; }

} // namespace

CString::CString() : m_pszData(EmptyText()) {}
CString::CString(const CString& other) : m_pszData(EmptyText()) { Assign(other.m_pszData, other.GetLength()); }
CString::CString(const char* psz) : m_pszData(EmptyText()) { Assign(psz, SafeLength(psz)); }
CString::CString(const char* pch, int nLength) : m_pszData(EmptyText()) { Assign(pch, nLength); }
CString::CString(char ch, int nRepeat) : m_pszData(EmptyText())
{
    if (nRepeat <= 0) return;
    Reserve(nRepeat);
    std::memset(m_pszData, ch, nRepeat);
    m_pszData[nRepeat] = '\0';
    Header(m_pszData)->nLength = nRepeat;
}
CString::~CString() { Release(m_pszData); }

CString& CString::operator=(const CString& other)
{
    if (this != &other) Assign(other.m_pszData, other.GetLength());
    return *this;
}
CString& CString::operator=(const char* psz)
{
    if (psz == m_pszData) return *this;
    CString copy(psz); // psz may point into this string
    return *this = copy;
}
CString& CString::operator=(char ch) { Assign(&ch, 1); return *this; }
CString& CString::operator+=(const CString& other) { CString copy(other); Append(copy.m_pszData, copy.GetLength()); return *this; }
CString& CString::operator+=(const char* psz) { CString copy(psz); Append(copy.m_pszData, copy.GetLength()); return *this; }
CString& CString::operator+=(char ch) { Append(&ch, 1); return *this; }

int CString::GetLength() const { return Header(m_pszData)->nLength; }
void CString::Empty() { Release(m_pszData); m_pszData = EmptyText(); }

char CString::GetAt(int nIndex) const
{
    if (nIndex < 0 || nIndex > GetLength()) AfxThrowInvalidArgException();
    return m_pszData[nIndex];
}

void CString::SetAt(int nIndex, char ch)
{
    if (nIndex < 0 || nIndex >= GetLength()) AfxThrowInvalidArgException();
    m_pszData[nIndex] = ch;
}

int CString::Compare(const char* psz) const { return std::strcmp(m_pszData, psz ? psz : ""); }
int CString::CompareNoCase(const char* psz) const { return lstrcmpiA(m_pszData, psz ? psz : ""); }

int CString::Find(char ch, int nStart) const
{
    if (nStart < 0 || nStart >= GetLength()) return -1;
    const char* p = std::strchr(m_pszData + nStart, ch);
    return (p && ch) ? static_cast<int>(p - m_pszData) : -1;
}

int CString::Find(const char* pszSub, int nStart) const
{
    if (!pszSub || nStart < 0 || nStart > GetLength()) return -1;
    const char* p = std::strstr(m_pszData + nStart, pszSub);
    return p ? static_cast<int>(p - m_pszData) : -1;
}

int CString::ReverseFind(char ch) const
{
    const char* p = std::strrchr(m_pszData, ch);
    return (p && ch) ? static_cast<int>(p - m_pszData) : -1;
}

CString CString::Left(int nCount) const
{
    if (nCount < 0) nCount = 0;
    if (nCount > GetLength()) nCount = GetLength();
    return CString(m_pszData, nCount);
}

CString CString::Mid(int nFirst) const { return Mid(nFirst, GetLength()); }

CString CString::Mid(int nFirst, int nCount) const
{
    if (nFirst < 0) nFirst = 0;
    if (nFirst > GetLength()) nFirst = GetLength();
    if (nCount < 0) nCount = 0;
    if (nCount > GetLength() - nFirst) nCount = GetLength() - nFirst;
    return CString(m_pszData + nFirst, nCount);
}

CString CString::Right(int nCount) const
{
    if (nCount < 0) nCount = 0;
    if (nCount > GetLength()) nCount = GetLength();
    return CString(m_pszData + GetLength() - nCount, nCount);
}

void CString::Format(const char* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    FormatV(pszFormat, args);
    va_end(args);
}

void CString::FormatV(const char* pszFormat, va_list args)
{
    va_list probe;
    va_copy(probe, args);
    int n = std::vsnprintf(nullptr, 0, pszFormat, probe);
    va_end(probe);
    if (n < 0) AfxThrowInvalidArgException();
    char* psz = Allocate(n);
    std::vsnprintf(psz, n + 1, pszFormat, args);
    Header(psz)->nLength = n;
    Release(m_pszData);
    m_pszData = psz;
}

BOOL CString::LoadString(UINT nID)
{
    HINSTANCE hInst = AfxGetResourceHandle();
    // A string table entry holds at most 65535 UTF-16 units; find it to size the buffer.
    HRSRC hRes = FindResourceA(hInst, MAKEINTRESOURCEA((nID >> 4) + 1), MAKEINTRESOURCEA(6));
    if (!hRes) return FALSE;
    const WORD* p = static_cast<const WORD*>(LockResource(LoadResource(hInst, hRes)));
    if (!p) return FALSE;
    for (UINT i = 0; i < (nID & 15); ++i) p += 1 + *p;
    int nUnits = *p;
    if (nUnits == 0) return FALSE;
    const wchar_t* pw = reinterpret_cast<const wchar_t*>(p + 1);
    int nBytes = WideCharToMultiByte(CP_ACP, 0, pw, nUnits, nullptr, 0, nullptr, nullptr);
    if (nBytes <= 0) return FALSE;
    char* psz = Allocate(nBytes);
    WideCharToMultiByte(CP_ACP, 0, pw, nUnits, psz, nBytes, nullptr, nullptr);
    psz[nBytes] = '\0';
    Header(psz)->nLength = nBytes;
    Release(m_pszData);
    m_pszData = psz;
    return TRUE;
}

char* CString::GetBuffer(int nMinLength)
{
    if (nMinLength < GetLength()) nMinLength = GetLength();
    Reserve(nMinLength);
    return m_pszData;
}

void CString::ReleaseBuffer(int nNewLength)
{
    if (m_pszData == EmptyText()) return;
    StringData* h = Header(m_pszData);
    if (nNewLength < 0) nNewLength = static_cast<int>(strnlen(m_pszData, h->nCapacity + 1));
    if (nNewLength > h->nCapacity) nNewLength = h->nCapacity;
    h->nLength = nNewLength;
    m_pszData[nNewLength] = '\0';
}

void CString::Assign(const char* pch, int nLength)
{
    if (!pch || nLength <= 0) { Empty(); return; }
    char* psz = Allocate(nLength);
    std::memcpy(psz, pch, nLength);
    psz[nLength] = '\0';
    Header(psz)->nLength = static_cast<int>(strnlen(psz, nLength));
    Release(m_pszData);
    m_pszData = psz;
}

void CString::Append(const char* pch, int nLength)
{
    if (!pch || nLength <= 0) return;
    int nOld = GetLength();
    Reserve(nOld + nLength);
    std::memcpy(m_pszData + nOld, pch, nLength);
    m_pszData[nOld + nLength] = '\0';
    Header(m_pszData)->nLength = nOld + nLength;
}

void CString::Reserve(int nCapacity)
{
    if (m_pszData != EmptyText() && Header(m_pszData)->nCapacity >= nCapacity) return;
    if (nCapacity <= 0) return;
    int nOld = GetLength();
    char* psz = Allocate(nCapacity);
    std::memcpy(psz, m_pszData, nOld + 1);
    Header(psz)->nLength = nOld;
    Release(m_pszData);
    m_pszData = psz;
}

CString operator+(const CString& a, const CString& b) { CString s(a); s += b; return s; }
CString operator+(const CString& a, const char* b) { CString s(a); s += b; return s; }
CString operator+(const char* a, const CString& b) { CString s(a); s += b; return s; }
bool operator==(const CString& a, const char* b) { return a.Compare(b) == 0; }
bool operator==(const CString& a, const CString& b) { return a.Compare(b) == 0; }
