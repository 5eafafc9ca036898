#include "FwkCollections.h"
#include "FwkException.h"
#include <cstdlib>
#include <cstring>
#include <new>

namespace {
INT_PTR GrownCapacity(INT_PTR nSize, INT_PTR nMax, INT_PTR nGrowBy, INT_PTR nNeeded)
{
    // Without an explicit step the array grows by an eighth of its size, held between 4 and 1024.
    // With size and capacity 100 and 101 needed, 100 / 8 = 12 gives a capacity of 112; at size 16
    // the step would be 2, so 4 is used.
    INT_PTR grow = nGrowBy > 0 ? nGrowBy : (nSize / 8 < 4 ? 4 : (nSize / 8 > 1024 ? 1024 : nSize / 8));
    INT_PTR cap = nMax + grow;
    return cap < nNeeded ? nNeeded : cap;
}
} // namespace

// ---- CDWordArray

IMPLEMENT_DYNAMIC(CDWordArray, CObject)

CDWordArray::CDWordArray() : m_pData(nullptr), m_nSize(0), m_nMaxSize(0), m_nGrowBy(0) {}
CDWordArray::~CDWordArray() { std::free(m_pData); }

void CDWordArray::SetSize(INT_PTR nNewSize, INT_PTR nGrowBy)
{
    if (nNewSize < 0) AfxThrowInvalidArgException();
    // A negative nGrowBy keeps the step set earlier; 0 selects the automatic step.
    if (nGrowBy >= 0) m_nGrowBy = nGrowBy;
    if (nNewSize > m_nMaxSize) {
        INT_PTR cap = GrownCapacity(m_nSize, m_nMaxSize, m_nGrowBy, nNewSize);
        // Checked before multiplying, since a wrapped byte count would allocate a block smaller
        // than the recorded capacity.
        if (static_cast<size_t>(cap) > static_cast<size_t>(-1) / sizeof(DWORD)) AfxThrowMemoryException();
        DWORD* p = static_cast<DWORD*>(std::malloc(static_cast<size_t>(cap) * sizeof(DWORD)));
        if (!p) AfxThrowMemoryException();
        if (m_nSize) std::memcpy(p, m_pData, m_nSize * sizeof(DWORD));
        // The old block goes only after the new one is filled, so a failed allocation leaves the
        // elements untouched.
        std::free(m_pData);
        m_pData = p;
        m_nMaxSize = cap;
    }
    // Slots reused after a shrink still hold old values, so they are zeroed here too.
    if (nNewSize > m_nSize) std::memset(m_pData + m_nSize, 0, (nNewSize - m_nSize) * sizeof(DWORD));
    m_nSize = nNewSize;
}

void CDWordArray::RemoveAll()
{
    std::free(m_pData);
    m_pData = nullptr;
    m_nSize = m_nMaxSize = 0;
}

DWORD CDWordArray::GetAt(INT_PTR nIndex) const
{
    if (nIndex < 0 || nIndex >= m_nSize) AfxThrowInvalidArgException();
    return m_pData[nIndex];
}

void CDWordArray::SetAt(INT_PTR nIndex, DWORD value) { ElementAt(nIndex) = value; }

DWORD& CDWordArray::ElementAt(INT_PTR nIndex)
{
    if (nIndex < 0 || nIndex >= m_nSize) AfxThrowInvalidArgException();
    return m_pData[nIndex];
}

INT_PTR CDWordArray::Add(DWORD value)
{
    INT_PTR n = m_nSize;
    SetSize(n + 1);
    m_pData[n] = value;
    return n;
}

void CDWordArray::RemoveAt(INT_PTR nIndex, INT_PTR nCount)
{
    if (nIndex < 0 || nCount < 0 || nIndex + nCount > m_nSize) AfxThrowInvalidArgException();
    // Removing 2 of 5 elements at index 1 moves 5 - 1 - 2 = 2 elements from slot 3 to slot 1. The
    // capacity stays as it was.
    std::memmove(m_pData + nIndex, m_pData + nIndex + nCount, (m_nSize - nIndex - nCount) * sizeof(DWORD));
    m_nSize -= nCount;
}

// ---- CStringArray

// The elements live in plain memory from the C runtime's heap, constructed in place, as in the host's
// framework: a host may grow or free an array that we filled, and we one that it made. A CString
// is one pointer, so elements move by copying their bytes.

IMPLEMENT_DYNAMIC(CStringArray, CObject)

CStringArray::CStringArray() : m_pData(nullptr), m_nSize(0), m_nMaxSize(0), m_nGrowBy(0) {}
CStringArray::~CStringArray() { RemoveAll(); }

void CStringArray::SetSize(INT_PTR nNewSize, INT_PTR nGrowBy)
{
    if (nNewSize < 0) AfxThrowInvalidArgException();
    if (nGrowBy >= 0) m_nGrowBy = nGrowBy;
    if (nNewSize > m_nMaxSize) {
        INT_PTR cap = GrownCapacity(m_nSize, m_nMaxSize, m_nGrowBy, nNewSize);
        if (static_cast<size_t>(cap) > static_cast<size_t>(-1) / sizeof(CString)) AfxThrowMemoryException();
        CString* p = static_cast<CString*>(std::malloc(static_cast<size_t>(cap) * sizeof(CString)));
        if (!p) AfxThrowMemoryException();
        if (m_nSize) std::memcpy(static_cast<void*>(p), static_cast<const void*>(m_pData), m_nSize * sizeof(CString));
        // Frees the memory without running destructors: the strings now live in the new block, and
        // destroying them here would release their data twice.
        std::free(m_pData);
        m_pData = p;
        m_nMaxSize = cap;
    }
    // At most one of these two loops runs: growing constructs the new tail, shrinking destroys the
    // surplus. Slots from m_nSize up to the capacity are raw memory.
    for (INT_PTR i = m_nSize; i < nNewSize; ++i) new (m_pData + i) CString;
    for (INT_PTR i = nNewSize; i < m_nSize; ++i) m_pData[i].~CString();
    m_nSize = nNewSize;
}

void CStringArray::RemoveAll()
{
    for (INT_PTR i = 0; i < m_nSize; ++i) m_pData[i].~CString();
    std::free(m_pData);
    m_pData = nullptr;
    m_nSize = m_nMaxSize = 0;
}
const CString& CStringArray::GetAt(INT_PTR nIndex) const
{
    if (nIndex < 0 || nIndex >= m_nSize) AfxThrowInvalidArgException();
    return m_pData[nIndex];
}

void CStringArray::SetAt(INT_PTR nIndex, const char* psz) { ElementAt(nIndex) = psz; }

CString& CStringArray::ElementAt(INT_PTR nIndex)
{
    if (nIndex < 0 || nIndex >= m_nSize) AfxThrowInvalidArgException();
    return m_pData[nIndex];
}

INT_PTR CStringArray::Add(const char* psz)
{
    CString value(psz); // psz may point into this array
    INT_PTR n = m_nSize;
    SetSize(n + 1);
    m_pData[n] = value;
    return n;
}

void CStringArray::RemoveAt(INT_PTR nIndex, INT_PTR nCount)
{
    if (nIndex < 0 || nCount < 0 || nIndex + nCount > m_nSize) AfxThrowInvalidArgException();
    // Assignment shifts the later strings down, then SetSize destroys the leftover tail. Removing
    // 2 at index 1 from a, b, c, d, e gives a, d, e, d, e, and the size drops to 3.
    for (INT_PTR i = nIndex; i + nCount < m_nSize; ++i) m_pData[i] = m_pData[i + nCount];
    SetSize(m_nSize - nCount);
}

void CStringArray::Copy(const CStringArray& src)
{
    if (this == &src) return;
    // Gives each target slot a constructed string first, as assignment needs one.
    SetSize(src.m_nSize);
    for (INT_PTR i = 0; i < src.m_nSize; ++i) m_pData[i] = src.m_pData[i];
}
