// CString: an ANSI string that is one pointer in size (records shared with the host depend on it).
// The pointer addresses the characters; length and capacity sit in front of them.
#pragma once
#include "FwkDefs.h"
#include <cstdarg>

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
    void Assign(const char* pch, int nLength);
    void Append(const char* pch, int nLength);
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
