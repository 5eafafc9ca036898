// The /proc texts as Linux writes them, including the shapes that trip a naive reader: a command
// name with spaces and parentheses, a variable whose name another one starts with, overflow.
#include "ProcText.h"
#include <gtest/gtest.h>
#include <vector>

namespace {

// Every entry gets its own NUL, the last one too, as in a real environ or cmdline. The NUL is
// added as a char because a "\0" literal would append nothing.
std::string Env(std::initializer_list<const char*> entries)
{
    std::string text;
    for (const char* entry : entries) text += std::string(entry) + '\0';
    return text;
}

struct NumberCase
{
    std::string text;
    bool ok;
    unsigned long long number;
};

// A text that does not parse leaves the number as it was.
void ExpectNumbers(bool (*parse)(const std::string&, unsigned long long&), const std::vector<NumberCase>& cases)
{
    for (const NumberCase& c : cases) {
        // No case expects 7 as its result, so a parser that writes to number before it fails is
        // caught.
        unsigned long long number = 7;
        EXPECT_EQ(parse(c.text, number), c.ok) << c.text;
        EXPECT_EQ(number, c.ok ? c.number : 7ULL) << c.text;
    }
}

TEST(ProcText, LeadingNumberReadsTheDigitsAtTheStart)
{
    ExpectNumbers(LeadingNumber, {
        { "3125000 41000 17\n", true, 3125000 },
        { "0", true, 0 },
        { "18446744073709551615", true, 18446744073709551615ULL },
        { "18446744073709551616", false, 0 },
        { "", false, 0 },
        { " 12", false, 0 },
        { "-1", false, 0 },
    });
}

TEST(ProcText, StatCpuTicksAddsUserAndSystemAfterTheCommandName)
{
    // After the state letter come ten numbers, then the two that are summed: 250 + 31 = 281. The
    // refused texts end before the second figure, spoil it (3x) or have no parentheses around the
    // name.
    const std::string tail = " S 1 2 3 4 5 6 7 8 9 10 250 31 0 0 20 0 4 0\n";
    ExpectNumbers(StatCpuTicks, {
        { "4242 (wineserver)" + tail, true, 281 },
        { "4242 (a b) c) d)" + tail, true, 281 },
        { "4242 (x) S 1 2 3 4 5 6 7 8 9 10 250", false, 0 },
        { "4242 (x) S 1 2 3 4 5 6 7 8 9 10 250 3x 0", false, 0 },
        { "4242 wineserver S 1 2 3 4 5 6 7 8 9 10 250 31", false, 0 },
    });
}

TEST(ProcText, EnvironValueMatchesWholeNamesOnly)
{
    // The two lookalikes stand before the real entry, so a plain search for the name would stop at
    // the wrong one.
    const std::string env = Env({ "XWINEPREFIX=/x", "WINEPREFIXES=/y", "WINEPREFIX=/p", "EMPTY=" });
    std::string value;
    EXPECT_TRUE(EnvironValue(env, "WINEPREFIX", value));
    EXPECT_EQ(value, "/p");
    // A variable set to nothing is still found: the result is true and the value empty.
    EXPECT_TRUE(EnvironValue(env, "EMPTY", value));
    EXPECT_EQ(value, "");
    EXPECT_FALSE(EnvironValue(env, "PREFIX", value));
    // The last entry may lack its NUL.
    EXPECT_TRUE(EnvironValue("A=1", "A", value));
    EXPECT_EQ(value, "1");
}

TEST(ProcText, WinePrefixOfFallsBackToTheHomeFolder)
{
    struct Case { std::string env; const char* prefix; };
    // Trailing slashes go, but a lone "/" stays. An empty WINEPREFIX counts as unset, and with no
    // HOME either the prefix is empty.
    const Case cases[] = {
        { Env({ "HOME=/home/u", "WINEPREFIX=/b/prefix//" }), "/b/prefix" },
        { Env({ "HOME=/home/u" }), "/home/u/.wine" },
        { Env({ "WINEPREFIX=", "HOME=/home/u" }), "/home/u/.wine" },
        { Env({ "WINEPREFIX=/" }), "/" },
        { Env({ "PATH=/bin" }), "" },
    };
    for (const Case& c : cases) EXPECT_EQ(WinePrefixOf(c.env), c.prefix);
}

TEST(ProcText, ProgramNameAndZDrivePath)
{
    // The name comes from the first NUL-ended argument, without its folder.
    EXPECT_EQ(ProgramName(Env({ "/usr/lib/wine/wineserver64", "-p0" })), "wineserver64");
    EXPECT_EQ(ProgramName(Env({ "wineserver" })), "wineserver");
    EXPECT_EQ(ProgramName(""), "");
    EXPECT_EQ(ZDrivePath("/proc/12/task/13/schedstat"), "Z:\\proc\\12\\task\\13\\schedstat");
}

} // namespace
