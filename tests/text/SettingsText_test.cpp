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
        int value = 0x5A5A5A5A;
        EXPECT_EQ(c.ok, ParseDecimal(c.text, value));
        EXPECT_EQ(c.ok ? c.value : 0x5A5A5A5A, value) << "a failed parse leaves the value alone";
    }
}

TEST(SettingsText, SplitLanguageSetting)
{
    struct Case { const char* text; bool hasNumber; int number; bool hasName; const char* name; bool hasCode; int code; };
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
    Text text = FormatLanguageSetting(-12, "Traditional Chinese", 2147483647);
    EXPECT_EQ("-12,Traditional Chinese,2147483647", text);
    LanguageFields f = SplitLanguageSetting(text.c_str());
    EXPECT_EQ(-12, f.number);
    EXPECT_EQ("Traditional Chinese", f.name);
    EXPECT_EQ(2147483647, f.code);
    EXPECT_EQ("1,,0", FormatLanguageSetting(1, nullptr, 0));
}

TEST(SettingsText, SplitLanguageListValue)
{
    struct Case { const char* text; const char* name; int code; };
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
    const std::string longName(400, 'n');
    LanguageListEntry e = SplitLanguageListValue((longName + ",5").c_str());
    EXPECT_EQ(longName, e.name.c_str());
    EXPECT_EQ(5, e.code);
    e = SplitLanguageListValue(nullptr);
    EXPECT_EQ("", e.name);
    EXPECT_EQ(0, e.code);
}
