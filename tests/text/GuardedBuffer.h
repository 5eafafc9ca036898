// A buffer for the bounded writers of the text core: size bytes that may be written, then guard
// bytes that must keep their sentinel.
#pragma once
#include <cstddef>
#include <vector>

struct GuardedBuffer
{
    static const char kSentinel = '\x7E';

    explicit GuardedBuffer(size_t size, size_t guard = 32) : bytes(size + guard, kSentinel), size(size) {}
    char* Data() { return bytes.data(); }
    bool GuardIntact() const
    {
        for (size_t i = size; i < bytes.size(); ++i)
            if (bytes[i] != kSentinel) return false;
        return true;
    }
    std::vector<char> bytes;
    size_t size;
};
