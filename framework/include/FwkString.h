// CString: an ANSI string that is one pointer in size (records shared with the host depend on it).
// The pointer addresses the characters; in front of them sits the string's data block, laid out as
// the host's own framework lays it out, so that strings cross the boundary both ways: the manager
// that made the block, the length, the allocated length and the reference count.
#pragma once
#include "FwkDefs.h"
#include <cstdarg>

struct CStringData;

// Makes and frees string data blocks. The host's strings carry the host's manager, ours carry the
// framework's: a block is always given back to the manager that made it. The slots and their order
// are shared with the host.
class CStringManager
{
public:
    virtual CStringData* Allocate(int nAllocLength, int nCharSize) = 0;
    virtual void Free(CStringData* pData) = 0;
    virtual CStringData* Reallocate(CStringData* pData, int nAllocLength, int nCharSize) = 0;
    virtual CStringData* GetNilString() = 0;
    virtual CStringManager* Clone() = 0;
};

struct CStringData
{
    CStringManager* pStringMgr;
    int nDataLength;  // characters, without the terminator
    int nAllocLength; // characters the block has room for, without the terminator
    long nRefs;       // owners; the empty string's block never drops to 0, a locked one is negative
    char* data() { return reinterpret_cast<char*>(this + 1); }
};

class FWK_API CString
{
public:
    CString();
    CString(const CString& other);
    CString(const char* psz);
    CString(const char* pch, int nLength);
    CString(char ch, int nRepeat = 1);
    ~CString();

    CString& operator=(const CString& other);
    CString& operator=(const char* psz);
    CString& operator=(char ch);
    CString& operator+=(const CString& other);
    CString& operator+=(const char* psz);
    CString& operator+=(char ch);

    int GetLength() const;
    bool IsEmpty() const { return GetLength() == 0; }
    void Empty();
    const char* GetString() const { return m_pszData; }
    operator const char*() const { return m_pszData; }
    char GetAt(int nIndex) const;
    char operator[](int nIndex) const { return GetAt(nIndex); }
    void SetAt(int nIndex, char ch);

    int Compare(const char* psz) const;
    int CompareNoCase(const char* psz) const;
    int Find(char ch, int nStart = 0) const;
    int Find(const char* pszSub, int nStart = 0) const;
    int ReverseFind(char ch) const;
    CString Left(int nCount) const;
    CString Mid(int nFirst) const;
    CString Mid(int nFirst, int nCount) const;
    CString Right(int nCount) const;

    void Format(const char* pszFormat, ...);
    void FormatV(const char* pszFormat, va_list args);
    // Loads string nID from the current resource handle; FALSE (string unchanged) when absent.
    BOOL LoadString(UINT nID);

    // Room for at least nMinLength characters; ReleaseBuffer(-1) takes the length from the NUL.
    char* GetBuffer(int nMinLength);
    char* GetBuffer() { return GetBuffer(0); }
    void ReleaseBuffer(int nNewLength = -1);

private:
    CStringData* GetData() const { return reinterpret_cast<CStringData*>(m_pszData) - 1; }
    void Attach(CStringData* pData) { m_pszData = pData->data(); }
    void Assign(const char* pch, int nLength);
    void Append(const char* pch, int nLength);
    // Room for nCapacity characters in a block that this string alone owns and the framework made.
    void Reserve(int nCapacity);
    char* m_pszData;
};

FWK_API CString operator+(const CString& a, const CString& b);
FWK_API CString operator+(const CString& a, const char* b);
FWK_API CString operator+(const char* a, const CString& b);
FWK_API bool operator==(const CString& a, const char* b);
FWK_API bool operator==(const CString& a, const CString& b);
inline bool operator!=(const CString& a, const char* b) { return !(a == b); }
inline bool operator!=(const CString& a, const CString& b) { return !(a == b); }

static_assert(sizeof(CString) == sizeof(void*), "CString must stay one pointer in size");
static_assert(sizeof(CStringData) == 16, "the string data block is shared with the host");
