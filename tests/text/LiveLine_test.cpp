// The live log line, its block name, tick, module number and version number.
#include "GuardedBuffer.h"
#include "LiveLine.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

TEST(LiveLine, ModuleVersionNumberRunsTheLastThreePartsTogether)
{
    struct Case { unsigned first, second, third, fourth; uint32_t number; };
    // file version                 number
    const Case cases[] = {
        { 2, 5, 3, 40, 500030040u },
        { 7, 5, 3, 40, 500030040u },   // the first part does not count
        { 1, 0, 0, 7, 7u },
        { 1, 1, 0, 0, 100000000u },
        { 0, 0, 0, 0, 0u },
        { 0, 0, 1, 0, 10000u },
        { 1, 65535, 65535, 65535, 35321839u }, // wraps around in 32 bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << "." << c.second << "." << c.third << "." << c.fourth);
        // Each argument packs two 16-bit parts, the earlier one in the high half, as the Windows
        // fixed file information does.
        EXPECT_EQ(c.number, ModuleVersionNumber((c.first << 16) | c.second, (c.third << 16) | c.fourth));
    }
}

// A tick above the last one sent is used as it is; otherwise the result is last + 1. So 999 after
// 1001 gives 1002, and a repeated or backward reading still gets a new number.
TEST(LiveLine, TicksAreMadeUniqueAndFollowAWrappedCounter)
{
    struct Case { uint32_t tick; uint32_t expected; };
    // tick read       tick sent (each row after the one above)
    const Case cases[] = {
        { 1000, 1000 },
        { 1000, 1001 },
        { 999, 1002 },
        { 2000, 2000 },
        { 0xFFFFFFFE, 0xFFFFFFFE },
        { 3, 0xFFFFFFFF },    // the counter wrapped: last + 1 ...
        { 4, 0 },             // ... wrapping too ...
        { 5, 5 },             // ... until the counter has caught up
        { 5, 6 },
    };
    uint32_t last = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tick);
        // The result goes back in as the last tick, so each row depends on those above it and
        // their order matters.
        last = NextUniqueTick(c.tick, last);
        EXPECT_EQ(c.expected, last);
    }
    // Zero is not above a last tick of zero, so even the first tick sent can differ from the one
    // read.
    EXPECT_EQ(1u, NextUniqueTick(0, 0));
}

TEST(LiveLine, BlockNameIsTwoEightDigitUpperCaseHexNumbers)
{
    struct Case { uint32_t key, tick; const char* name; };
    const Case cases[] = {
        { 0x1E, 0xABC, "0000001E - 00000ABC" },
        { 0xFFFFFFFF, 0, "FFFFFFFF - 00000000" },
        { 0x12345678, 0x9abcdef0, "12345678 - 9ABCDEF0" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GuardedBuffer buffer(kLiveBlockNameBytes);
        LiveBlockName(c.key, c.tick, buffer.Data(), buffer.size);
        EXPECT_STREQ(c.name, buffer.Data());
        EXPECT_TRUE(buffer.GuardIntact());
    }
    // Eight bytes hold seven characters and the terminator, so the key's last digit, the 1, is
    // already lost.
    GuardedBuffer small(8);
    LiveBlockName(1, 2, small.Data(), small.size);
    EXPECT_STREQ("0000000", small.Data());
    EXPECT_TRUE(small.GuardIntact());
}

// The number widths are minimums: eight digits for the tick, four for the module's number and the
// source line, with a minus sign counted, so -3 becomes "-003". A null text leaves its piece empty
// but keeps the brackets, so the pieces stay in their places.
TEST(LiveLine, LiveLineHasItsSixPiecesInOrder)
{
    struct Case { LiveLineValues values; const char* line; };
    // values                                                                      line
    const Case cases[] = {
        { { 9, 5, 7, 1234, "DUDERIZ.dll", 100000000, ".\\DUDERIZ11", 527, "Single File..." },
          "09 : 05 : 07\t[00001234][DUDERIZ.dll:100000000][DUDERIZ11][Line:0527][Single File...]" },
        { { 23, 59, 0, 4000000000u, "Pagenta.exe", 7, "C:\\src\\ocr\\Job.cpp", 12345, "1 nExportNum convert fail.." },
          "23 : 59 : 00\t[4000000000][Pagenta.exe:0007][Job.cpp][Line:12345][1 nExportNum convert fail..]" },
        { { 0, 0, 0, 0, "x.dll", 0, "a\\b\\", -3, "" }, "00 : 00 : 00\t[00000000][x.dll:0000][b][Line:-003][]" },
        { { 1, 2, 3, 4, nullptr, 40, nullptr, 5, nullptr }, "01 : 02 : 03\t[00000004][:0040][][Line:0005][]" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        GuardedBuffer line(kLiveLineBytes);
        size_t length = BuildLiveLine(c.values, line.Data(), line.size);
        EXPECT_STREQ(c.line, line.Data());
        EXPECT_EQ(std::strlen(c.line), length);
        EXPECT_TRUE(line.GuardIntact());
    }
}

TEST(LiveLine, LongTextsAreCutInsideTheirPiecesAndTheLineFitsItsBuffer)
{
    const std::string source = "C:\\src\\" + std::string(300, 's');
    const std::string module(120, 'm');
    const std::string message(2000, 'g');
    // Both 32-bit numbers have their full ten digits here. With the texts cut to 86, 97 and 257
    // characters the line comes to 493.
    LiveLineValues v = { 12, 34, 56, 0xFFFFFFFF, module.c_str(), 0xFFFFFFFF, source.c_str(), 1, message.c_str() };
    GuardedBuffer line(kLiveLineBytes);
    size_t length = BuildLiveLine(v, line.Data(), line.size);
    // The 97 characters of the source are counted after its folders are dropped; cutting the path
    // first would leave only 90 behind "C:\src\".
    const std::string expected = "12 : 34 : 56\t[4294967295]"
                                 "[" + std::string(86, 'm') + ":4294967295]"
                                 "[" + std::string(97, 's') + "]"
                                 "[Line:0001]"
                                 "[" + std::string(257, 'g') + "]";
    EXPECT_EQ(expected, line.Data());
    EXPECT_EQ(expected.size(), length);
    EXPECT_LT(length, kLiveLineBytes);
    EXPECT_TRUE(line.GuardIntact());

    // A buffer too small for the line: cut at its end, terminated, nothing written past it.
    GuardedBuffer small(16);
    // The length returned is what was written, not what the whole line would have needed.
    length = BuildLiveLine(v, small.Data(), small.size);
    EXPECT_EQ(15u, length);
    EXPECT_EQ(expected.substr(0, 15), small.Data());
    EXPECT_TRUE(small.GuardIntact());
}

// Numbers start at 1, so 0 can mean a name that is not in the table. An entry put in ahead of
// "DUDERIZ.dll" would move it from 30 to 31 and fail its row.
TEST(LiveLine, ModuleNumbersAreThePlacesInTheTableComparedExactly)
{
    struct Case { const char* name; uint32_t number; };
    // module file name          number
    const Case cases[] = {
        { "Pagenta.exe", 6 },
        { "TavoCommonLib.dll", 7 },
        { "DUDERIZ.dll", 30 },
        { "duderiz.dll", 0 },
        { "PAGENTA.EXE", 0 },
        { "DUDERIZ.dl", 0 },
        { "DUDERIZ.dll ", 0 },
        { "", 0 },
        { nullptr, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        EXPECT_EQ(c.number, GetModuleNumber(c.name));
    }
    // Every entry is found under its own number, and fits the module name buffer so it can be.
    for (size_t i = 0; i < kModuleNumberCount; ++i) {
        SCOPED_TRACE(ModuleNumberTable[i]);
        EXPECT_GT(std::strlen(ModuleNumberTable[i]), 0u);
        EXPECT_LT(std::strlen(ModuleNumberTable[i]), kModuleNameBytes);
        // A name listed twice fails here, because its lookup gives one number and cannot match
        // both places.
        EXPECT_EQ(i + 1, GetModuleNumber(ModuleNumberTable[i]));
    }
}

// A long name is cut without notice: "DUDERIZ_LiveLogProbe.dll" keeps its first 19 characters and
// loses its extension, so it no longer equals the full file name in an exact comparison. A
// trailing backslash is skipped, which makes "bin" the last piece of "C:\bin\".
TEST(LiveLine, ModuleFileNameIsTheLastPieceCutToItsBuffer)
{
    struct Case { const char* path; size_t size; const char* name; };
    // module path                                   buffer bytes   name
    const Case cases[] = {
        { "C:\\Program Files\\Pagenta\\DUDERIZ.dll", kModuleNameBytes, "DUDERIZ.dll" },
        { "C:\\bin\\DUDERIZ_LiveLogProbe.dll", kModuleNameBytes, "DUDERIZ_LiveLogProb" },
        { "C:\\bin\\ScorvelCore.dll", 8, "Scorvel" },
        { "C:\\bin\\", kModuleNameBytes, "bin" },
        { "", kModuleNameBytes, "" },
        { nullptr, kModuleNameBytes, "" },
        { "x.dll", 1, "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path ? c.path : "(null)");
        GuardedBuffer name(c.size);
        ModuleFileName(c.path, name.Data(), name.size);
        EXPECT_STREQ(c.name, name.Data());
        EXPECT_TRUE(name.GuardIntact());
    }
}

// The count leaves out the terminator. A line of 1023 characters goes in whole, one of 1024 loses
// its last character, and a block of one byte has room for the terminator only.
TEST(LiveLine, TheLineGoesIntoTheBlockTerminatedWithinIt)
{
    struct Case { std::string line; size_t blockBytes; size_t copied; };
    // line                          block bytes        bytes of the line copied
    const Case cases[] = {
        { "09 : 05 : 07\t[x]", kLiveBlockBytes, 16 },
        { std::string(519, 'l'), kLiveBlockBytes, 519 },
        { std::string(1023, 'l'), kLiveBlockBytes, 1023 },
        { std::string(1024, 'l'), kLiveBlockBytes, 1023 },
        { std::string(5000, 'l'), kLiveBlockBytes, 1023 },
        { "", kLiveBlockBytes, 0 },
        { "abc", 1, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.line.size() << " into " << c.blockBytes);
        GuardedBuffer block(c.blockBytes);
        EXPECT_EQ(c.copied, PutLineInBlock(block.Data(), block.size, c.line.c_str()));
        // The block starts out full of sentinels, so a missing terminator would show as extra
        // characters in this comparison.
        EXPECT_EQ(c.line.substr(0, c.copied), std::string(block.Data()));
        EXPECT_TRUE(block.GuardIntact());
    }
}
