// Growable arrays with the framework's layout: vtable, data, size, capacity, growth (20 bytes).
#pragma once
#include "FwkObject.h"
#include "FwkString.h"

class FWK_API CDWordArray : public CObject
{
    DECLARE_DYNAMIC(CDWordArray)
public:
    CDWordArray();
    ~CDWordArray() override;
    INT_PTR GetSize() const { return m_nSize; }
    INT_PTR GetCount() const { return m_nSize; }
    INT_PTR GetUpperBound() const { return m_nSize - 1; }
    void SetSize(INT_PTR nNewSize, INT_PTR nGrowBy = -1);
    void RemoveAll();
    DWORD GetAt(INT_PTR nIndex) const;
    void SetAt(INT_PTR nIndex, DWORD value);
    DWORD& ElementAt(INT_PTR nIndex);
    DWORD operator[](INT_PTR nIndex) const { return GetAt(nIndex); }
    DWORD& operator[](INT_PTR nIndex) { return ElementAt(nIndex); }
    const DWORD* GetData() const { return m_pData; }
    INT_PTR Add(DWORD value);
    void RemoveAt(INT_PTR nIndex, INT_PTR nCount = 1);
private:
    DWORD* m_pData;
    INT_PTR m_nSize;
    INT_PTR m_nMaxSize;
    INT_PTR m_nGrowBy;
};

class FWK_API CStringArray : public CObject
{
    DECLARE_DYNAMIC(CStringArray)
public:
    CStringArray();
    ~CStringArray() override;
    INT_PTR GetSize() const { return m_nSize; }
    INT_PTR GetCount() const { return m_nSize; }
    INT_PTR GetUpperBound() const { return m_nSize - 1; }
    bool IsEmpty() const { return m_nSize == 0; }
    void SetSize(INT_PTR nNewSize, INT_PTR nGrowBy = -1);
    void RemoveAll();
    // Index outside the array: the invalid-argument exception.
    const CString& GetAt(INT_PTR nIndex) const;
    void SetAt(INT_PTR nIndex, const char* psz);
    CString& ElementAt(INT_PTR nIndex);
    const CString& operator[](INT_PTR nIndex) const { return GetAt(nIndex); }
    CString& operator[](INT_PTR nIndex) { return ElementAt(nIndex); }
    INT_PTR Add(const char* psz);
    void RemoveAt(INT_PTR nIndex, INT_PTR nCount = 1);
    void Copy(const CStringArray& src);
private:
    CString* m_pData;
    INT_PTR m_nSize;
    INT_PTR m_nMaxSize;
    INT_PTR m_nGrowBy;
};

static_assert(sizeof(CDWordArray) == 20, "CDWordArray layout is shared with the host");
static_assert(sizeof(CStringArray) == 20, "CStringArray layout is shared with the host");
