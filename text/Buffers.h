// A growable text and a growable list for code that is also built where no C++ library exists (the
// MSVC-ABI build): plain memory from the C runtime, nothing thrown. Running out of memory leaves a
// value as it was and marks it failed, so the caller can tell a short result from a whole one.
#pragma once
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>

// Holds m_length characters and a NUL after them; neither m_length nor m_capacity counts that NUL.
// m_data stays null until storage is first needed, and the object owns it. m_failed is sticky:
// clear and later successful calls do not reset it, so one check after a series of appends is
// enough.
template <class Ch>
class BasicText
{
public:
    BasicText() {}
    BasicText(const Ch* text) { Append(text); }
    BasicText(const Ch* text, size_t length) { Append(text, length); }
    // The mark is combined, not overwritten, because Append may have set it for this copy while
    // the source was whole.
    BasicText(const BasicText& other) { Append(other.c_str(), other.m_length); m_failed = m_failed || other.m_failed; }
    BasicText& operator=(const BasicText& other)
    {
        if (this == &other) return *this;
        // The copy takes over this text's old storage in the swap and frees it on return.
        BasicText copy(other);
        Swap(copy);
        return *this;
    }
    ~BasicText() { std::free(m_data); }

    // Never null, so the comparisons and copies below need no check for a text without storage.
    // The pointer holds only until the text next grows or is destroyed.
    const Ch* c_str() const { return m_data ? m_data : EmptyText(); }
    size_t size() const { return m_length; }
    size_t length() const { return m_length; }
    bool empty() const { return m_length == 0; }
    bool Failed() const { return m_failed; }
    Ch operator[](size_t i) const { return c_str()[i]; }
    // Writable characters, for the functions that fill a buffer; Resize first.
    Ch* data() { return Reserve(m_length) ? m_data : nullptr; }

    // Keeps the storage for reuse.
    void clear()
    {
        m_length = 0;
        if (m_data) m_data[0] = 0;
    }
    // false (unchanged, marked failed) when memory runs out.
    bool Append(const Ch* text, size_t length)
    {
        // Returning before text is looked at lets a null pointer with length 0 through, as the
        // one-argument Append passes it.
        if (!length) return true;
        // text may lie inside this text, whose storage Reserve may move.
        bool inside = m_data && text >= m_data && text <= m_data + m_length;
        size_t offset = inside ? static_cast<size_t>(text - m_data) : 0;
        // Subtracting from the limit cannot wrap because m_length never exceeds it, whereas adding
        // the two lengths first could.
        if (length > kMaxLength - m_length || !Reserve(m_length + length)) {
            m_failed = true;
            return false;
        }
        std::memmove(m_data + m_length, inside ? m_data + offset : text, sizeof(Ch) * length);
        m_length += length;
        m_data[m_length] = 0;
        return true;
    }
    bool Append(const Ch* text) { return Append(text, text ? Length(text) : 0); }
    bool Append(Ch c) { return Append(&c, 1); }
    // length characters: kept ones stay, new ones are fill.
    bool Resize(size_t length, Ch fill = 0)
    {
        // Resize(0) on a new text also allocates, because Reserve does so whenever there is no
        // storage. When shrinking, the fill loop does not run and the NUL moves to the new end.
        if (length > kMaxLength || !Reserve(length)) {
            m_failed = true;
            return false;
        }
        for (size_t i = m_length; i < length; ++i) m_data[i] = fill;
        m_length = length;
        m_data[m_length] = 0;
        return true;
    }
    BasicText& operator+=(const Ch* text) { Append(text); return *this; }
    BasicText& operator+=(const BasicText& text) { Append(text.c_str(), text.m_length); return *this; }
    BasicText& operator+=(Ch c) { Append(c); return *this; }

    static const size_t npos = static_cast<size_t>(-1);
    // The bound is m_length, so a text without storage is never read, and a start beyond the end
    // gives npos.
    size_t find(Ch c, size_t from = 0) const
    {
        for (size_t i = from; i < m_length; ++i)
            if (m_data[i] == c) return i;
        return npos;
    }
    bool operator==(const Ch* text) const
    {
        const Ch* other = text ? text : EmptyText();
        size_t n = Length(other);
        return n == m_length && std::memcmp(c_str(), other, sizeof(Ch) * n) == 0;
    }
    bool operator==(const BasicText& other) const { return *this == other.c_str() && other.m_length == m_length; }
    bool operator!=(const Ch* text) const { return !(*this == text); }
    void Swap(BasicText& other)
    {
        Ch* d = m_data; m_data = other.m_data; other.m_data = d;
        size_t n = m_length; m_length = other.m_length; other.m_length = n;
        n = m_capacity; m_capacity = other.m_capacity; other.m_capacity = n;
        bool f = m_failed; m_failed = other.m_failed; other.m_failed = f;
    }

private:
    // Half of the characters that size_t can count in bytes, so the byte size with the added NUL
    // cannot overflow in Reserve.
    static const size_t kMaxLength = (static_cast<size_t>(-1) / sizeof(Ch)) / 2;
    static const Ch* EmptyText() { static const Ch empty[1] = { 0 }; return empty; }
    static size_t Length(const Ch* text)
    {
        size_t n = 0;
        while (text[n]) ++n;
        return n;
    }
    // Makes room for length characters plus the NUL, doubling from 15: a request for 40 goes 15,
    // 30, 60. Without storage it allocates even for length 0, which is what lets data() hand out a
    // pointer for an empty text. Callers check length against kMaxLength first; above it the loop
    // could not end.
    bool Reserve(size_t length)
    {
        if (m_data && length <= m_capacity) return true;
        size_t capacity = m_capacity ? m_capacity : 15;
        while (capacity < length) capacity = capacity > kMaxLength / 2 ? kMaxLength : capacity * 2;
        // The result goes into its own variable because realloc leaves the old block valid when it
        // fails, and m_data must go on owning it.
        Ch* data = static_cast<Ch*>(std::realloc(m_data, sizeof(Ch) * (capacity + 1)));
        if (!data) {
            m_failed = true;
            return false;
        }
        // A fresh block holds no text yet, so it needs its NUL before c_str() may return it.
        if (!m_data) data[0] = 0;
        m_data = data;
        m_capacity = capacity;
        return true;
    }

    Ch* m_data = nullptr;
    size_t m_length = 0;
    size_t m_capacity = 0;
    bool m_failed = false;
};

typedef BasicText<char> Text;
typedef BasicText<wchar_t> WideText;

template <class Ch> bool operator==(const Ch* a, const BasicText<Ch>& b) { return b == a; }
template <class Ch> bool operator!=(const Ch* a, const BasicText<Ch>& b) { return !(b == a); }

inline Text operator+(const Text& a, const char* b) { Text t(a); t += b; return t; }
inline Text operator+(const Text& a, const Text& b) { Text t(a); t += b; return t; }

// The decimal form of n.
inline Text DecimalText(long long n)
{
    char digits[24];
    char* p = digits + sizeof digits;
    *--p = '\0';
    // Negated as unsigned because the smallest long long has no positive counterpart.
    unsigned long long u = n < 0 ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
    // Digits are written from the end backwards, lowest first. The loop runs once even for 0,
    // which gives "0".
    do { *--p = static_cast<char>('0' + u % 10); u /= 10; } while (u);
    if (n < 0) *--p = '-';
    return Text(p);
}

// Elements that can be copied; grows by doubling.
template <class T>
class List
{
public:
    List() {}
    // Built through push_back, so elements are copy-constructed and a failed growth marks this
    // list.
    List(const List& other) { for (size_t i = 0; i < other.m_size; ++i) push_back(other.m_data[i]); m_failed = m_failed || other.m_failed; }
    List& operator=(const List& other)
    {
        if (this == &other) return *this;
        clear();
        for (size_t i = 0; i < other.m_size; ++i) push_back(other.m_data[i]);
        m_failed = m_failed || other.m_failed;
        return *this;
    }
    ~List() { clear(); std::free(m_data); }

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    bool Failed() const { return m_failed; }
    T& operator[](size_t i) { return m_data[i]; }
    const T& operator[](size_t i) const { return m_data[i]; }
    // Needs a list that is not empty.
    T& back() { return m_data[m_size - 1]; }
    T* begin() { return m_data; }
    T* end() { return m_data + m_size; }
    const T* begin() const { return m_data; }
    const T* end() const { return m_data + m_size; }
    T* data() { return m_data; }

    // false (unchanged, marked failed) when memory runs out.
    bool push_back(const T& value)
    {
        if (m_size == m_capacity && !Grow()) return false;
        // The block comes from malloc and holds no object yet, so the element is constructed in
        // place, and counted only afterwards.
        new (m_data + m_size) T(value);
        ++m_size;
        return true;
    }
    void clear()
    {
        // Destroys the elements from last to first but keeps the block, which the destructor
        // frees.
        for (size_t i = m_size; i > 0; --i) m_data[i - 1].~T();
        m_size = 0;
    }

private:
    bool Grow()
    {
        // Capacities run 4, 8, 16 and so on. The check that follows keeps the byte count from
        // overflowing.
        size_t capacity = m_capacity ? m_capacity * 2 : 4;
        if (capacity > static_cast<size_t>(-1) / 2 / sizeof(T)) { m_failed = true; return false; }
        T* data = static_cast<T*>(std::malloc(sizeof(T) * capacity));
        if (!data) { m_failed = true; return false; }
        // Elements are copied and destroyed one by one because a type such as BasicText owns
        // memory and must go through its own constructor. Pointers and references into the list
        // are invalid afterwards.
        for (size_t i = 0; i < m_size; ++i) {
            new (data + i) T(m_data[i]);
            m_data[i].~T();
        }
        std::free(m_data);
        m_data = data;
        m_capacity = capacity;
        return true;
    }

    T* m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
    bool m_failed = false;
};
