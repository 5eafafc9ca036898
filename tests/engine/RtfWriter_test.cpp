// RTF text and documents as readers need them.
#include "RtfWriter.h"
#include <gtest/gtest.h>

using namespace ocr_bridge;

TEST(OcrBridgeRtf, EscapesEveryCharacterThatIsNotPlainAscii)
{
    // UTF-8 input                      RTF text
    const struct { const char* in; const char* out; } cases[] = {
        { "plain words 12.5", "plain words 12.5" },
        { "a\\b{c}", "a\\\\b\\{c\\}" },
        { "Gr\xC3\xB6\xC3\x9F" "e", "Gr\\u246\\'f6\\u223\\'df" "e" },   // Größe: cp1252 has both
        { "\xE2\x82\xAC" "5", "\\u8364\\'80" "5" },                    // € is 0x80 in cp1252
        { "\xE2\x80\x99", "\\u8217\\'92" },                             // ’
        { "\xE4\xB8\xAD", "\\u20013\\'3f" },                           // 中: not in cp1252
        { "\xEF\xBC\xA1", "\\u-223\\'3f" },                            // U+FF21, above 0x7FFF: negative
        { "\xF0\x9F\x98\x80", "\\u-10179\\'3f\\u-8704\\'3f" },         // U+1F600 as a surrogate pair
        { "a\tb", "a\\tab b" },
        { "a\x01\x7F" "b", "ab" },                                      // control codes dropped
        { "\xC3", "\\u-3\\'3f" },                                      // cut sequence: U+FFFD
        { "\xC0\xAF", "\\u-3\\'3f\\u-3\\'3f" },                        // overlong '/': two U+FFFD
        { "\xED\xA0\x80", "\\u-3\\'3f\\u-3\\'3f\\u-3\\'3f" },          // encoded surrogate
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(c.out, RtfText(c.in));
    }
}

TEST(OcrBridgeRtf, Cp1252FallbackBytes)
{
    // code point   byte (0: none)
    const struct { unsigned cp; unsigned char b; } cases[] = {
        { 'A', 'A' }, { 0xE9, 0xE9 }, { 0x20AC, 0x80 }, { 0x0178, 0x9F }, { 0x2014, 0x97 },
        { 0x81, 0 }, { 0x4E2D, 0 }, { 0x0100, 0 }, { 0x0A, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cp);
        EXPECT_EQ(c.b, Cp1252Byte(c.cp));
    }
}

TEST(OcrBridgeRtf, OneParagraphPerLineAndAPageBreakBetweenPages)
{
    std::string rtf = RtfDocument({ "First line\nSecond\n\nThird\n\n", "Page two\n" });
    const std::string header = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}}\n"
                               "\\pard\\plain\\f0\\fs22\n";
    EXPECT_EQ(header + "First line\\par\nSecond\\par\n\\par\nThird\\par\n\\page\nPage two\\par\n}\n", rtf);
}

TEST(OcrBridgeRtf, EmptyPagesStillGetTheirBreak)
{
    std::string rtf = RtfDocument({ "", "\n\n", "x" });
    EXPECT_NE(std::string::npos, rtf.find("\\fs22\n\\page\n\\page\nx\\par\n}\n")) << rtf;
}
