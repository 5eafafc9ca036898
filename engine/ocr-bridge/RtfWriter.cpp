#include "RtfWriter.h"
#include "Utf8.h"
#include <cstdio>

namespace ocr_bridge {

namespace {

// cp1252 bytes 0x80 to 0x9F; 0 where the code page leaves the byte undefined.
const unsigned short kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178,
};

void AppendUnicode(std::string& out, unsigned unit, unsigned char fallback)
{
    // RTF takes \uN as a signed 16-bit number.
    int n = unit >= 0x8000 ? static_cast<int>(unit) - 0x10000 : static_cast<int>(unit);
    char escape[24];
    std::snprintf(escape, sizeof escape, "\\u%d\\'%02x", n, fallback);
    out += escape;
}

} // namespace

unsigned char Cp1252Byte(unsigned codePoint)
{
    if (codePoint >= 0x20 && codePoint < 0x7F) return static_cast<unsigned char>(codePoint);
    if (codePoint >= 0xA0 && codePoint <= 0xFF) return static_cast<unsigned char>(codePoint);
    for (unsigned i = 0; i < 32; ++i)
        if (kCp1252High[i] != 0 && kCp1252High[i] == codePoint) return static_cast<unsigned char>(0x80 + i);
    return 0;
}

std::string RtfText(const std::string& utf8)
{
    std::string out;
    size_t pos = 0;
    while (pos < utf8.size()) {
        unsigned cp = NextCodePoint(utf8, pos);
        if (cp == '\\' || cp == '{' || cp == '}') {
            out += '\\';
            out += static_cast<char>(cp);
        } else if (cp == '\t') {
            out += "\\tab ";
        } else if (cp >= 0x20 && cp < 0x7F) {
            out += static_cast<char>(cp);
        } else if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) {
            // Control codes carry no text.
        } else if (cp >= 0x10000) {
            unsigned v = cp - 0x10000;
            AppendUnicode(out, 0xD800 + (v >> 10), '?');
            AppendUnicode(out, 0xDC00 + (v & 0x3FF), '?');
        } else {
            unsigned char b = Cp1252Byte(cp);
            AppendUnicode(out, cp, b ? b : '?');
        }
    }
    return out;
}

std::string RtfDocument(const std::vector<std::string>& pages)
{
    std::string rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\n"
                      "\\pard\\plain\\f0\\fs22\n";
    for (size_t p = 0; p < pages.size(); ++p) {
        if (p > 0) rtf += "\\page\n";
        const std::string& text = pages[p];
        // Tesseract ends a page's text with line ends; they would become empty paragraphs.
        size_t end = text.find_last_not_of("\n\r");
        size_t pos = 0;
        while (end != std::string::npos && pos <= end) {
            size_t nl = text.find('\n', pos);
            if (nl == std::string::npos || nl > end) nl = end + 1;
            rtf += RtfText(text.substr(pos, nl - pos));
            rtf += "\\par\n";
            pos = nl + 1;
        }
    }
    rtf += "}\n";
    return rtf;
}

} // namespace ocr_bridge
