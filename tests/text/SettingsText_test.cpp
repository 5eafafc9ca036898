/*
 * Tests the reading and writing of comma-separated language settings. Plain decimal parsing comes
 * first, then the split into number, name and code, the formatter that builds the same text, and
 * the split of a list value into name and code. The formatter's output is fed back into the
 * splitter, so the two must change together.
 */
#include "SettingsText.h"
#include "TextPrint.h"
#include <gtest/gtest.h>
#include <climits>
#include <string>

TEST(SettingsText, ParseDecimal)
{
    struct Case { const char* text; bool ok; int value; };
    const Case cases[] = {
        // text            ok     value
        { "7", true, 7 },
        { "  12abc", true, 12 },
        { "-3", true, -3 },
        { "+4", true, 4 },
        { "2147483647", true, INT_MAX },
        { "-2147483648", true, INT_MIN },
        { "2147483648", false, 0 },
        { "99999999999999999999", false, 0 },
        { "", false, 0 },
        { "abc", false, 0 },
        { "-", false, 0 },
        { " - 3", false, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A mark that no row expects as a result, so that a failed parse which stored 0 would show
        // up.
        int value = 0x5A5A5A5A;
        EXPECT_EQ(c.ok, ParseDecimal(c.text, value));
        EXPECT_EQ(c.ok ? c.value : 0x5A5A5A5A, value) << "a failed parse leaves the value alone";
    }
}

TEST(SettingsText, SplitLanguageSetting)
{
    struct Case { const char* text; bool hasNumber; int number; bool hasName; const char* name; bool hasCode; int code; };
    // Fields keep their places when one is no number: "x,French,y" still gives the name from the
    // second field, with both numbers reported absent. Fields after the third are ignored.
    const Case cases[] = {
        // text                    number      name                 code
        { "2,German,7", true, 2, true, "German", true, 7 },
        { "3,English", true, 3, true, "English", false, 0 },
        { "1", true, 1, false, "", false, 0 },
        { ",,2,,German,,7,,", true, 2, true, "German", true, 7 },
        { ",,,", false, 0, false, "", false, 0 },
        { "x,French,y", false, 0, true, "French", false, 0 },
        { "5,Simplified Chinese,0,extra", true, 5, true, "Simplified Chinese", true, 0 },
        { "", false, 0, false, "", false, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        LanguageFields f = SplitLanguageSetting(c.text);
        EXPECT_EQ(c.hasNumber, f.hasNumber);
        EXPECT_EQ(c.number, f.number);
        EXPECT_EQ(c.hasName, f.hasName);
        EXPECT_EQ(c.name, f.name);
        EXPECT_EQ(c.hasCode, f.hasCode);
        EXPECT_EQ(c.code, f.code);
    }
}

TEST(SettingsText, FormatAndSplitAgree)
{
    // The name holds a space, which must not act as a separator, and the code is the largest int.
    Text text = FormatLanguageSetting(-12, "Traditional Chinese", 2147483647, 259);
    EXPECT_EQ("-12,Traditional Chinese,2147483647", text);
    LanguageFields f = SplitLanguageSetting(text.c_str());
    EXPECT_EQ(-12, f.number);
    EXPECT_EQ("Traditional Chinese", f.name);
    EXPECT_EQ(2147483647, f.code);
    // A null name is written as an empty one, which leaves two commas side by side.
    EXPECT_EQ("1,,0", FormatLanguageSetting(1, nullptr, 0, 259));
}

TEST(SettingsText, FormatLanguageSettingCutsOnlyTheName)
{
    // Longer than the name room of every row that uses it, so each of those rows must cut.
    const std::string n297(297, 'n');
    struct Case { int number; const std::string name; int code; size_t maxLength; const std::string text; };
    // The name gets what the limit leaves after two commas and both numbers: 259 - 2 - 1 - 1 =
    // 255, with 10 and 2147483647 it is 259 - 2 - 2 - 10 = 245, and a limit of 9 leaves 5, hence
    // "Germa".
    const Case cases[] = {
        // number       name                  code        most   text
        { 2, std::string(255, 'n'), 7, 259, "2," + std::string(255, 'n') + ",7" },
        { 2, std::string(256, 'n'), 7, 259, "2," + std::string(255, 'n') + ",7" },
        { 1, n297, 5, 259, "1," + std::string(255, 'n') + ",5" },
        { 10, n297, 2147483647, 259, "10," + std::string(245, 'n') + ",2147483647" },
        { INT_MIN, n297, INT_MIN, 259, "-2147483648," + std::string(235, 'n') + ",-2147483648" },
        { 3, "German", 7, 259, "3,German,7" },
        { 3, "German", 7, 10, "3,German,7" },
        { 3, "German", 7, 9, "3,Germa,7" },
        { 3, "German", 7, 4, "3,,7" },
        // Too little room even for the numbers: they stay whole, the name goes.
        { 3, "German", 7, 2, "3,,7" },
        { 3, "German", 7, 0, "3,,7" },
        { 3, "", 7, 259, "3,,7" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.number << " " << c.name.size() << " " << c.code << " " << c.maxLength);
        // The std::string takes its own copy of the characters before the temporary returned by
        // the formatter is destroyed.
        const std::string text = FormatLanguageSetting(c.number, c.name.c_str(), c.code, c.maxLength).c_str();
        EXPECT_EQ(c.text, text);
        // Runs of commas are one separator: without a name the code would be read as the name.
        if (text.find(",,") != std::string::npos) continue;
        LanguageFields f = SplitLanguageSetting(text.c_str());
        EXPECT_EQ(c.number, f.number);
        EXPECT_EQ(c.code, f.code);
        EXPECT_EQ(0u, c.name.find(f.name.c_str())) << "the stored name is the start of the name";
    }
}

TEST(SettingsText, SplitLanguageListValue)
{
    struct Case { const char* text; const char* name; int code; };
    // The name comes first here and the code second. A code that is missing, not a number,
    // negative or too large for an int becomes 0, while the name is still returned. Spaces around
    // the name are kept, and since leading commas are skipped, ",7" yields the name "7".
    const Case cases[] = {
        // text                               name                   code
        { "English,9", "English", 9 },
        { "Simplified Chinese,12", "Simplified Chinese", 12 },
        { "English", "English", 0 },
        { "English,", "English", 0 },
        { ",,English,,,9,,", "English", 9 },
        { "English,9,more,fields", "English", 9 },
        { "English,   42abc", "English", 42 },
        { "English,abc", "English", 0 },
        { "English,-3", "English", 0 },
        { "English,2147483647", "English", INT_MAX },
        { "English,2147483648", "English", 0 },
        { "English,99999999999999999999", "English", 0 },
        { " English ,7", " English ", 7 },
        { ",,,", "", 0 },
        { "", "", 0 },
        { ",7", "7", 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        LanguageListEntry e = SplitLanguageListValue(c.text);
        EXPECT_EQ(c.name, e.name);
        EXPECT_EQ(c.code, e.code);
    }
    // A name well beyond the 259 characters used as a limit above must come back whole, with its
    // code still found behind it.
    const std::string longName(400, 'n');
    LanguageListEntry e = SplitLanguageListValue((longName + ",5").c_str());
    EXPECT_EQ(longName, e.name.c_str());
    EXPECT_EQ(5, e.code);
    // Null is read like an empty text. Reusing e also shows that nothing of the earlier entry
    // remains.
    e = SplitLanguageListValue(nullptr);
    EXPECT_EQ("", e.name);
    EXPECT_EQ(0, e.code);
}
