// Reads a fuzzer's bytes as the pieces a target needs; whatever runs out gives zeros and empty texts.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

class FuzzInput
{
public:
    FuzzInput(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    template <class T> T Number()
    {
        T value{};
        size_t n = m_size < sizeof value ? m_size : sizeof value;
        std::memcpy(&value, m_data, n);
        m_data += n;
        m_size -= n;
        return value;
    }
    // Text up to the next NUL byte (or the end), without it.
    std::string Text()
    {
        size_t n = 0;
        while (n < m_size && m_data[n]) ++n;
        std::string text(reinterpret_cast<const char*>(m_data), n);
        size_t used = n < m_size ? n + 1 : n;
        m_data += used;
        m_size -= used;
        return text;
    }
    std::string Rest()
    {
        std::string text(reinterpret_cast<const char*>(m_data), m_size);
        m_size = 0;
        return text;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
};

// A failed invariant: the fuzzer reports the input that led here.
#define FUZZ_CHECK(condition) \
    do {                      \
        if (!(condition)) std::abort(); \
    } while (0)
