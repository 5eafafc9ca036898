// Decoding UTF-8 one code point at a time, without trusting the input.
#pragma once
#include <string>

namespace ocr_bridge {

const unsigned kReplacementCharacter = 0xFFFD;

// The code point at pos, and pos moved past it. A malformed or overlong sequence, a surrogate or a
// value beyond U+10FFFF gives U+FFFD and moves pos past its first byte only.
inline unsigned NextCodePoint(const std::string& s, size_t& pos)
{
    unsigned char b = static_cast<unsigned char>(s[pos]);
    size_t extra;
    unsigned cp, min;
    if (b < 0x80) {
        ++pos;
        return b;
    } else if ((b & 0xE0) == 0xC0) {
        extra = 1, cp = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        extra = 2, cp = b & 0x0F, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        extra = 3, cp = b & 0x07, min = 0x10000;
    } else {
        ++pos;
        return kReplacementCharacter;
    }
    if (pos + extra >= s.size()) {
        ++pos;
        return kReplacementCharacter;
    }
    for (size_t i = 1; i <= extra; ++i) {
        unsigned char c = static_cast<unsigned char>(s[pos + i]);
        if ((c & 0xC0) != 0x80) {
            ++pos;
            return kReplacementCharacter;
        }
        cp = (cp << 6) | (c & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return kReplacementCharacter;
    }
    pos += extra + 1;
    return cp;
}

inline void AppendUtf8(std::string& out, unsigned cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Text that XML can carry: well-formed UTF-8 (malformed bytes as U+FFFD) without control codes
// other than TAB.
inline std::string XmlSafeUtf8(const std::string& s)
{
    std::string out;
    size_t pos = 0;
    while (pos < s.size()) {
        unsigned cp = NextCodePoint(s, pos);
        if ((cp < 0x20 && cp != '\t') || cp == 0xFFFE || cp == 0xFFFF) continue;
        AppendUtf8(out, cp);
    }
    return out;
}

} // namespace ocr_bridge
