// Reads back the text of an RTF document as the recogniser writes it: paragraphs as '\n', page
// breaks as '\f', \tab as TAB, \uN (a surrogate pair as one character) with its one fallback
// character skipped, escaped \ { }, and the font table left out. False for anything it does not
// know, so a writer's slip shows.
#pragma once
#include "Utf8.h"
#include <string>

namespace rtf_reader {

inline bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

inline int HexValue(char c)
{
    if (IsDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

inline bool ReadRtf(const std::string& rtf, std::string& text)
{
    text.clear();
    if (rtf.compare(0, 6, "{\\rtf1") != 0) return false;
    int depth = 0;
    int skipDepth = 0;     // inside the font table: the depth it started at
    unsigned pendingHigh = 0;
    size_t pos = 0;
    while (pos < rtf.size()) {
        char c = rtf[pos];
        if (c == '{') {
            ++depth;
            ++pos;
            continue;
        }
        if (c == '}') {
            if (depth == 0) return false;
            if (skipDepth == depth) skipDepth = 0;
            --depth;
            ++pos;
            if (depth == 0) return rtf.find_first_not_of("\r\n", pos) == std::string::npos && pendingHigh == 0;
            continue;
        }
        if (c == '\r' || c == '\n') {
            ++pos;
            continue;
        }
        if (depth == 0) return false;
        if (c != '\\') {
            if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) return false;
            if (!skipDepth) {
                if (pendingHigh) return false;
                text += c;
            }
            ++pos;
            continue;
        }
        ++pos;
        if (pos >= rtf.size()) return false;
        c = rtf[pos];
        if (c == '\\' || c == '{' || c == '}') {
            if (!skipDepth) {
                if (pendingHigh) return false;
                text += c;
            }
            ++pos;
            continue;
        }
        if (c == '\'') {
            // Only ever the fallback of a \uN, which skipped it already.
            return false;
        }
        if (!IsLetter(c)) return false;
        size_t wordStart = pos;
        while (pos < rtf.size() && IsLetter(rtf[pos])) ++pos;
        const std::string word = rtf.substr(wordStart, pos - wordStart);
        bool hasNumber = false;
        long number = 0;
        bool negative = pos < rtf.size() && rtf[pos] == '-';
        if (negative) ++pos;
        while (pos < rtf.size() && IsDigit(rtf[pos]) && number < 100000) {
            hasNumber = true;
            number = number * 10 + (rtf[pos++] - '0');
        }
        if (negative && !hasNumber) return false;
        if (negative) number = -number;
        if (pos < rtf.size() && rtf[pos] == ' ') ++pos;
        if (skipDepth) continue;
        if (word == "fonttbl") {
            skipDepth = depth;
        } else if (word == "u") {
            if (!hasNumber || number < -32768 || number > 32767) return false;
            unsigned unit = static_cast<unsigned>(number < 0 ? number + 65536 : number);
            // \uc1: one fallback character follows, here always as \'hh.
            if (rtf.compare(pos, 2, "\\'") != 0 || pos + 4 > rtf.size() || HexValue(rtf[pos + 2]) < 0 ||
                HexValue(rtf[pos + 3]) < 0)
                return false;
            pos += 4;
            if (unit >= 0xD800 && unit < 0xDC00) {
                if (pendingHigh) return false;
                pendingHigh = unit;
            } else if (unit >= 0xDC00 && unit < 0xE000) {
                if (!pendingHigh) return false;
                ocr_bridge::AppendUtf8(text, 0x10000 + ((pendingHigh - 0xD800) << 10) + (unit - 0xDC00));
                pendingHigh = 0;
            } else {
                if (pendingHigh) return false;
                ocr_bridge::AppendUtf8(text, unit);
            }
        } else if (pendingHigh) {
            return false;
        } else if (word == "par") {
            text += '\n';
        } else if (word == "page") {
            text += '\f';
        } else if (word == "tab") {
            text += '\t';
        }
        // Any other control word sets up fonts and the code page: no text.
    }
    return false;
}

} // namespace rtf_reader
