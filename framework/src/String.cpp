#include "FwkString.h"
#include "FwkApp.h"
#include "FwkException.h"
#include "Fault.h"
#include <cstdio>
#include <cstring>
#include <cstdlib>

namespace {

// A host keeps copies of our strings, which name this module's manager, and may free the plug-in
// before them: once a block exists, this module stays loaded for the life of the process.
void PinFramework()
{
    static volatile LONG pinned = 0;
    if (pinned || InterlockedExchange(&pinned, 1)) return;
    HMODULE self = nullptr;
    GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                       reinterpret_cast<LPCSTR>(&PinFramework), &self);
}

// The framework's manager: blocks from the C runtime's heap, and one empty string for everyone.
class FrameworkStringManager : public CStringManager
{
public:
    // Constant-initialised: strings made by other modules' static objects may come first.
    constexpr FrameworkStringManager() : m_nil{ { this, 0, 0, 2 }, { 0, 0, 0, 0 } } {}
    CStringData* Allocate(int nAllocLength, int nCharSize) override
    {
        if (nAllocLength < 0 || nCharSize <= 0 || nAllocLength > (0x7fffffff - 64) / nCharSize - 1) return nullptr;
        auto* p = static_cast<CStringData*>(std::malloc(sizeof(CStringData) + (nAllocLength + 1) * nCharSize));
        if (!p) return nullptr;
        PinFramework();
        p->pStringMgr = this;
        p->nDataLength = 0;
        p->nAllocLength = nAllocLength;
        p->nRefs = 1;
        return p;
    }
    void Free(CStringData* pData) override
    {
        if (pData != &m_nil.header) std::free(pData);
    }
    CStringData* Reallocate(CStringData* pData, int nAllocLength, int nCharSize) override
    {
        if (pData == &m_nil.header) return Allocate(nAllocLength, nCharSize);
        if (nAllocLength < 0 || nCharSize <= 0 || nAllocLength > (0x7fffffff - 64) / nCharSize - 1) return nullptr;
        auto* p = static_cast<CStringData*>(std::realloc(pData, sizeof(CStringData) + (nAllocLength + 1) * nCharSize));
        if (!p) return nullptr;
        p->nAllocLength = nAllocLength;
        return p;
    }
    CStringData* GetNilString() override
    {
        InterlockedIncrement(&m_nil.header.nRefs);
        return &m_nil.header;
    }
    CStringManager* Clone() override { return this; }

private:
    struct NilString
    {
        CStringData header; // nRefs starts at 2: never freed
        char text[4];
    };
    NilString m_nil;
};

FrameworkStringManager g_manager;

CStringData* NewData(int nCapacity)
{
    FwkCheckFault();
    CStringData* p = g_manager.Allocate(nCapacity, 1);
    if (!p) AfxThrowMemoryException();
    p->data()[0] = '\0';
    return p;
}

// A block goes back to the manager that made it once its last owner lets go.
void Release(CStringData* pData)
{
    if (InterlockedDecrement(&pData->nRefs) <= 0) pData->pStringMgr->Free(pData);
}

int SafeLength(const char* psz) { return psz ? static_cast<int>(std::strlen(psz)) : 0; }

} // namespace

CString::CString() { Attach(g_manager.GetNilString()); }
CString::CString(const CString& other)
{
    CStringData* source = other.GetData();
    // Our own blocks are shared until one side writes; a host's string is copied into our own.
    if (source->pStringMgr == &g_manager && source->nRefs > 0) {
        InterlockedIncrement(&source->nRefs);
        Attach(source);
    } else {
        // Assign ends by releasing the block it replaces, so the string must already hold a valid
        // one; the constructors below start the same way.
        Attach(g_manager.GetNilString());
        Assign(other.m_pszData, other.GetLength());
    }
}
CString::CString(const char* psz) { Attach(g_manager.GetNilString()); Assign(psz, SafeLength(psz)); }
CString::CString(const char* pch, int nLength) { Attach(g_manager.GetNilString()); Assign(pch, nLength); }
CString::CString(char ch, int nRepeat)
{
    Attach(g_manager.GetNilString());
    if (nRepeat <= 0) return;
    Reserve(nRepeat);
    std::memset(m_pszData, ch, nRepeat);
    m_pszData[nRepeat] = '\0';
    GetData()->nDataLength = nRepeat;
}
CString::~CString() { Release(GetData()); }

CString& CString::operator=(const CString& other)
{
    if (this == &other || GetData() == other.GetData()) return *this;
    // The copy may throw, but does so before this string changes. After the swap, copy's
    // destructor releases the old block.
    CString copy(other);
    CStringData* mine = GetData();
    m_pszData = copy.m_pszData;
    copy.Attach(mine);
    return *this;
}
CString& CString::operator=(const char* psz)
{
    if (psz == m_pszData) return *this;
    CString copy(psz); // psz may point into this string
    return *this = copy;
}
CString& CString::operator=(char ch) { Assign(&ch, 1); return *this; }
// The copy holds a second reference. In s += s it makes Append see two owners and move to a new
// block, while the old text stays alive for the memcpy.
CString& CString::operator+=(const CString& other) { CString copy(other); Append(copy.m_pszData, copy.GetLength()); return *this; }
CString& CString::operator+=(const char* psz) { CString copy(psz); Append(copy.m_pszData, copy.GetLength()); return *this; }
CString& CString::operator+=(char ch) { Append(&ch, 1); return *this; }

int CString::GetLength() const { return GetData()->nDataLength; }
void CString::Empty()
{
    CStringData* old = GetData();
    Attach(g_manager.GetNilString());
    Release(old);
}

char CString::GetAt(int nIndex) const
{
    // An index equal to the length is allowed and reads the terminator; SetAt refuses it, so the
    // terminator cannot be overwritten.
    if (nIndex < 0 || nIndex > GetLength()) AfxThrowInvalidArgException();
    return m_pszData[nIndex];
}

void CString::SetAt(int nIndex, char ch)
{
    if (nIndex < 0 || nIndex >= GetLength()) AfxThrowInvalidArgException();
    Reserve(GetLength());
    m_pszData[nIndex] = ch;
}

int CString::Compare(const char* psz) const { return std::strcmp(m_pszData, psz ? psz : ""); }
int CString::CompareNoCase(const char* psz) const { return lstrcmpiA(m_pszData, psz ? psz : ""); }

int CString::Find(char ch, int nStart) const
{
    if (nStart < 0 || nStart >= GetLength()) return -1;
    const char* p = std::strchr(m_pszData + nStart, ch);
    // strchr also matches the terminator, so a search for the zero character is turned into -1.
    return (p && ch) ? static_cast<int>(p - m_pszData) : -1;
}

int CString::Find(const char* pszSub, int nStart) const
{
    // Unlike the character search, a start equal to the length is accepted: Find("", 3) on "abc"
    // gives 3.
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

// Arguments out of range are clamped, not refused. On "abcdef", Mid(4, 5) has 6 - 4 = 2 characters
// left and gives "ef"; Mid(-2, 3) starts at 0 and gives "abc".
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
    // The measuring pass uses up its va_list, so it works on a copy and args stays fresh for the
    // pass that writes.
    va_copy(probe, args);
    int n = std::vsnprintf(nullptr, 0, pszFormat, probe);
    va_end(probe);
    if (n < 0) AfxThrowInvalidArgException();
    CStringData* data = NewData(n);
    std::vsnprintf(data->data(), n + 1, pszFormat, args);
    data->data()[n] = '\0';
    data->nDataLength = n;
    CStringData* old = GetData();
    Attach(data);
    // Released only now, because an argument may point into this string's old text.
    Release(old);
}

// String tables are stored in blocks of 16 entries, numbered from 1. For nID 1000 the block is 62
// + 1 = 63 and the entry inside it is 1000 & 15 = 8. On FALSE the string keeps its old text.
BOOL CString::LoadString(UINT nID)
{
    HINSTANCE hInst = AfxGetResourceHandle();
    // A string table entry holds at most 65535 UTF-16 units; find it to size the buffer.
    HRSRC hRes = FindResourceA(hInst, MAKEINTRESOURCEA((nID >> 4) + 1), MAKEINTRESOURCEA(6));
    if (!hRes) return FALSE;
    const WORD* p = static_cast<const WORD*>(LockResource(LoadResource(hInst, hRes)));
    if (!p) return FALSE;
    // An entry is a length word followed by that many units, so 1 + *p words lead to the next one.
    for (UINT i = 0; i < (nID & 15); ++i) p += 1 + *p;
    int nUnits = *p;
    if (nUnits == 0) return FALSE;
    const wchar_t* pw = reinterpret_cast<const wchar_t*>(p + 1);
    int nBytes = WideCharToMultiByte(CP_ACP, 0, pw, nUnits, nullptr, 0, nullptr, nullptr);
    if (nBytes <= 0) return FALSE;
    CStringData* data = NewData(nBytes);
    WideCharToMultiByte(CP_ACP, 0, pw, nUnits, data->data(), nBytes, nullptr, nullptr);
    data->data()[nBytes] = '\0';
    data->nDataLength = nBytes;
    CStringData* old = GetData();
    Attach(data);
    Release(old);
    return TRUE;
}

// Gives a private, writable block that still holds the current text. Writing into it does not
// update the length, so ReleaseBuffer must follow.
char* CString::GetBuffer(int nMinLength)
{
    if (nMinLength < GetLength()) nMinLength = GetLength();
    Reserve(nMinLength);
    return m_pszData;
}

void CString::ReleaseBuffer(int nNewLength)
{
    CStringData* data = GetData();
    // Only a block that GetBuffer made ours alone is written; the empty string stays empty.
    if (data->pStringMgr != &g_manager || data->nRefs != 1) return;
    // A negative length means measure up to the terminator. If a block of capacity 10 holds none,
    // strnlen stops at 11 and the next line cuts that to 10, where the terminator is then written.
    if (nNewLength < 0) nNewLength = static_cast<int>(strnlen(m_pszData, data->nAllocLength + 1));
    if (nNewLength > data->nAllocLength) nNewLength = data->nAllocLength;
    data->nDataLength = nNewLength;
    m_pszData[nNewLength] = '\0';
}

void CString::Assign(const char* pch, int nLength)
{
    if (!pch || nLength <= 0) { Empty(); return; }
    CStringData* data = NewData(nLength);
    std::memcpy(data->data(), pch, nLength);
    data->data()[nLength] = '\0';
    // The text ends at the first zero byte, even when nLength goes further.
    data->nDataLength = static_cast<int>(strnlen(data->data(), nLength));
    CStringData* old = GetData();
    Attach(data);
    Release(old);
}

// pch must not point into a block that this string alone owns, since Reserve may free it before
// the memcpy; operator+= passes a copy for that reason.
void CString::Append(const char* pch, int nLength)
{
    if (!pch || nLength <= 0) return;
    int nOld = GetLength();
    if (nLength > 0x7fffffff - 64 - nOld) AfxThrowMemoryException();
    int nNew = nOld + nLength;
    CStringData* data = GetData();
    if (data->pStringMgr != &g_manager || data->nRefs != 1 || data->nAllocLength < nNew) {
        // Grow by half again, so that appending a character at a time stays linear.
        int nGrown = nNew < 0x3fffffff ? nNew + nNew / 2 : nNew;
        // A needed length of 100 asks for 150. From 0x3fffffff up, the exact length is requested,
        // so the sum stays within int.
        Reserve(nGrown > nNew ? nGrown : nNew);
    }
    std::memcpy(m_pszData + nOld, pch, nLength);
    m_pszData[nNew] = '\0';
    GetData()->nDataLength = nNew;
}

// Makes the block ours alone, with room for nCapacity characters. A shared or foreign block is
// copied even when it is big enough, so callers also use this just to gain write access.
void CString::Reserve(int nCapacity)
{
    CStringData* data = GetData();
    if (data->pStringMgr == &g_manager && data->nRefs == 1 && data->nAllocLength >= nCapacity) return;
    if (nCapacity < GetLength()) nCapacity = GetLength();
    int nOld = GetLength();
    CStringData* grown = NewData(nCapacity);
    std::memcpy(grown->data(), m_pszData, nOld + 1);
    grown->nDataLength = nOld;
    Attach(grown);
    Release(data);
}

CString operator+(const CString& a, const CString& b) { CString s(a); s += b; return s; }
CString operator+(const CString& a, const char* b) { CString s(a); s += b; return s; }
CString operator+(const char* a, const CString& b) { CString s(a); s += b; return s; }
bool operator==(const CString& a, const char* b) { return a.Compare(b) == 0; }
bool operator==(const CString& a, const CString& b) { return a.Compare(b) == 0; }
