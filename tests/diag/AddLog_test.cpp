// The log call and its file line, with diag/AddLog.cpp compiled into this program and the live
// stage replaced by a recorder. The desktop log is the prefix's: this program holds desktop_log.
#include "AddLog.h"
#include "Guard.h"
#include "DesktopLog.h"
#include "RecordingLiveLog.h"
#include "TestSupport.h"
#include <cstdio>
#include <functional>
#include <regex>
#include <string>
#include <thread>

using namespace testing_support;
using log_tests::DesktopLog;
using log_tests::LiveCalls;

namespace {

const size_t kStampLength = 23; // "YYYY-MM-DD HH:MM:SS.mmm"

std::string Stamp(const SYSTEMTIME& t)
{
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", t.wYear, t.wMonth, t.wDay, t.wHour,
                  t.wMinute, t.wSecond, t.wMilliseconds);
    return text;
}

std::string Now()
{
    SYSTEMTIME t;
    GetLocalTime(&t);
    return Stamp(t);
}

// A file line: its time stamp, then exactly the rest that follows it.
testing::AssertionResult IsLine(const std::string& line, const std::string& rest)
{
    static const std::regex stamp(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3})");
    if (line.size() < kStampLength || !std::regex_match(line.substr(0, kStampLength), stamp))
        return testing::AssertionFailure() << "no time stamp at the start of \"" << line << "\"";
    if (line.substr(kStampLength) != rest)
        return testing::AssertionFailure() << "line \"" << line << "\"\n after the stamp expected \"" << rest << "\"";
    return testing::AssertionSuccess();
}

// Seen under Wine: right after the file is made on the desktop something else sometimes has it
// open for a moment (about one open in thirty), so the exclusive open is tried for a while.
FileHandleGuard HoldExclusively(const std::string& path)
{
    FileHandleGuard held;
    for (int attempt = 0; attempt < 200 && !held; ++attempt) {
        held.Reset(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
        if (!held && GetLastError() != ERROR_SHARING_VIOLATION) break;
        if (!held) Sleep(10);
    }
    return held;
}

class AddLogFile : public testing::Test
{
protected:
    void SetUp() override { LiveCalls().clear(); }
    DesktopLog log;
};

} // namespace

TEST_F(AddLogFile, WritesNothingAndCreatesNoFileWhenTheLogIsAbsent)
{
    AddLog(".\\DUDERIZ11", "apiOcr", 567, "%d nExportNum convert fail..", 1);
    EXPECT_FALSE(log.Exists());
    // The live stage still runs.
    ASSERT_EQ(1u, LiveCalls().size());
    EXPECT_EQ("1 nExportNum convert fail..", LiveCalls()[0].message);
}

TEST_F(AddLogFile, AppendsOneCrLfLinePerCallBehindTheEarlierLines)
{
    const std::string earlier = "2001-02-03 04:05:06.007\t [Old.cpp] [FUNCTION:Old] [LINE:0001] LOG:kept\r\n";
    log.Create(earlier);
    std::string before = Now();
    AddLog("C:\\src\\diag\\Writer.cpp", "AppendsLines", 7, "first %s", "call");
    AddLog(".\\DUDERIZ11", "apiOcr", 527, "Single File...");
    std::string after = Now();

    std::string text = log.Read();
    ASSERT_EQ(0u, text.compare(0, earlier.size(), earlier)) << text;
    std::vector<std::string> lines = log.Lines(earlier.size());
    ASSERT_EQ(2u, lines.size()) << text;
    EXPECT_TRUE(IsLine(lines[0], "\t [Writer.cpp] [FUNCTION:AppendsLines] [LINE:0007] LOG:first call"));
    EXPECT_TRUE(IsLine(lines[1], "\t [DUDERIZ11] [FUNCTION:apiOcr] [LINE:0527] LOG:Single File..."));
    // The local time read when the line is built.
    for (const std::string& l : lines) {
        EXPECT_LE(before, l.substr(0, kStampLength));
        EXPECT_GE(after, l.substr(0, kStampLength));
    }
    // Text mode: every line end is CR LF, and the file ends with one.
    size_t bareLf = 0;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) ++bareLf;
    EXPECT_EQ(0u, bareLf) << text;
    EXPECT_EQ("\r\n", text.substr(text.size() - 2));
}

TEST_F(AddLogFile, ShowsTheLastNonEmptyPieceOfTheSourcePath)
{
    log.Create();
    struct Case { const char* source; const char* shown; };
    // source path as the caller passes it     shown in the line
    const Case cases[] = {
        { ".\\DUDERIZ11", "DUDERIZ11" },
        { "C:\\src\\ocr\\ConversionJob.cpp", "ConversionJob.cpp" },
        { "ConversionJob.cpp", "ConversionJob.cpp" },
        { "ocr\\sub\\", "sub" },
        { "\\\\server\\share\\\\x.c", "x.c" },
        { "ocr/ConversionJob.cpp", "ocr/ConversionJob.cpp" },
        { "\\\\", "" },
        { "", "" },
    };
    for (const Case& c : cases) AddLog(c.source, "Pieces", 1, "m");
    std::vector<std::string> lines = log.LinesOf("Pieces");
    ASSERT_EQ(sizeof cases / sizeof cases[0], lines.size()) << log.Read();
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(IsLine(lines[i], std::string("\t [") + cases[i].shown + "] [FUNCTION:Pieces] [LINE:0001] LOG:m"))
            << "source \"" << cases[i].source << "\"";
}

TEST_F(AddLogFile, PadsTheLineNumberToAtLeastFourDigits)
{
    log.Create();
    struct Case { int line; const char* shown; };
    const Case cases[] = { { 7, "0007" }, { 0, "0000" }, { 538, "0538" }, { 9999, "9999" }, { 12345, "12345" } };
    for (const Case& c : cases) AddLog("x.cpp", "Numbers", c.line, "n");
    std::vector<std::string> lines = log.LinesOf("Numbers");
    ASSERT_EQ(sizeof cases / sizeof cases[0], lines.size()) << log.Read();
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_TRUE(IsLine(lines[i], std::string("\t [x.cpp] [FUNCTION:Numbers] [LINE:") + cases[i].shown + "] LOG:n"));
}

TEST_F(AddLogFile, PadsASmallMillisecondToThreeDigits)
{
    log.Create();
    // Catch a call that starts and ends within the first ten milliseconds of one second.
    for (int attempt = 0; attempt < 30; ++attempt) {
        SYSTEMTIME before, after;
        do GetLocalTime(&before); while (before.wMilliseconds > 2);
        AddLog("x.cpp", "Millis", 1, "m");
        GetLocalTime(&after);
        if (after.wSecond != before.wSecond || after.wMilliseconds > 9) continue;
        std::vector<std::string> lines = log.LinesOf("Millis");
        ASSERT_FALSE(lines.empty());
        std::string stamp = lines.back().substr(0, kStampLength);
        EXPECT_EQ(Stamp(before).substr(0, 21), stamp.substr(0, 21)) << stamp; // "...SS.00"
        EXPECT_LE(Stamp(before), stamp);
        EXPECT_GE(Stamp(after), stamp);
        return;
    }
    GTEST_SKIP() << "no call finished within ten milliseconds in 30 attempts";
}

TEST_F(AddLogFile, FormatsTheMessageByWvsprintfRules)
{
    log.Create();
    struct Case { std::function<void()> call; const char* message; };
    // the call                                                               the message written
    const Case cases[] = {
        { [] { AddLog("f.cpp", "Format", 1, "%d nExportNum convert fail..", 1); }, "1 nExportNum convert fail.." },
        { [] { AddLog("f.cpp", "Format", 1, "[%5d|%-5d|%05d]", 42, 42, 42); }, "[   42|42   |00042]" },
        { [] { AddLog("f.cpp", "Format", 1, "%s and %c", "text", 'z'); }, "text and z" },
        { [] { AddLog("f.cpp", "Format", 1, "%lx %lX %#x", 0xbeefUL, 0xbeefUL, 255); }, "beef BEEF 0xff" },
        { [] { AddLog("f.cpp", "Format", 1, "%u %lu %i", 4000000000u, 7UL, -3); }, "4000000000 7 -3" },
        { [] { AddLog("f.cpp", "Format", 1, "%hs|%.2s|%-4s|", "abc", "xyz", "ab"); }, "abc|xy|ab  |" },
        { [] { AddLog("f.cpp", "Format", 1, "100%% sure"); }, "100% sure" },
        { [] { AddLog("f.cpp", "Format", 1, "Per Page..."); }, "Per Page..." },
    };
    for (const Case& c : cases) c.call();
    std::vector<std::string> lines = log.LinesOf("Format");
    ASSERT_EQ(sizeof cases / sizeof cases[0], lines.size()) << log.Read();
    ASSERT_EQ(lines.size(), LiveCalls().size());
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_TRUE(IsLine(lines[i], std::string("\t [f.cpp] [FUNCTION:Format] [LINE:0001] LOG:") + cases[i].message));
        // The live stage formats the same arguments afresh.
        EXPECT_EQ(cases[i].message, LiveCalls()[i].message);
    }
}

TEST_F(AddLogFile, CutsAMessageLongerThanItsBufferAfter259Characters)
{
    log.Create();
    const std::string longArgument(300, 'm');
    const std::string hugeArgument(2000, 'h'); // longer than wvsprintfA ever writes
    const std::string longFormat(400, 'f');
    AddLog("c.cpp", "Cut", 1, "%s", longArgument.c_str());
    AddLog("c.cpp", "Cut", 2, "%s", hugeArgument.c_str());
    AddLog("c.cpp", "Cut", 3, longFormat.c_str());
    AddLog("c.cpp", "Cut", 4, "after");

    std::vector<std::string> lines = log.LinesOf("Cut");
    ASSERT_EQ(4u, lines.size()) << log.Read();
    EXPECT_TRUE(IsLine(lines[0], "\t [c.cpp] [FUNCTION:Cut] [LINE:0001] LOG:" + std::string(259, 'm')));
    EXPECT_TRUE(IsLine(lines[1], "\t [c.cpp] [FUNCTION:Cut] [LINE:0002] LOG:" + std::string(259, 'h')));
    EXPECT_TRUE(IsLine(lines[2], "\t [c.cpp] [FUNCTION:Cut] [LINE:0003] LOG:" + std::string(259, 'f')));
    EXPECT_TRUE(IsLine(lines[3], "\t [c.cpp] [FUNCTION:Cut] [LINE:0004] LOG:after"));
    // The live stage is handed the format and arguments, not the cut text.
    ASSERT_EQ(4u, LiveCalls().size());
    EXPECT_EQ(longArgument, LiveCalls()[0].message);
}

TEST_F(AddLogFile, CutsALineLongerThanItsBufferAndKeepsTheLineEnd)
{
    log.Create();
    const std::string longFunction(2000, 'F');
    const std::string longSource = "C:\\src\\" + std::string(1500, 'S');
    AddLog("c.cpp", longFunction.c_str(), 1, "lost at the cut");
    AddLog(longSource.c_str(), "Short", 2, "lost too");
    AddLog("c.cpp", "Short", 3, "whole");

    std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(3u, lines.size()) << log.Read().substr(0, 200);
    // 1023 characters of the 1024-byte buffer: 1022 of the line, then its line end.
    std::string head1 = "\t [c.cpp] [FUNCTION:";
    ASSERT_EQ(1022u, lines[0].size());
    EXPECT_TRUE(IsLine(lines[0], head1 + std::string(1022 - kStampLength - head1.size(), 'F')));
    std::string head2 = "\t [";
    ASSERT_EQ(1022u, lines[1].size());
    EXPECT_TRUE(IsLine(lines[1], head2 + std::string(1022 - kStampLength - head2.size(), 'S')));
    EXPECT_TRUE(IsLine(lines[2], "\t [c.cpp] [FUNCTION:Short] [LINE:0003] LOG:whole"));
    EXPECT_EQ("\r\n", log.Read().substr(log.Read().size() - 2));
}

TEST_F(AddLogFile, LosesOnlyTheLineOfACallWhileAnotherWriterHoldsTheFileOverASecond)
{
    log.Create();
    {
        FileHandleGuard held = HoldExclusively(log.Path());
        ASSERT_TRUE(held) << GetLastError();
        DWORD t0 = GetTickCount();
        AddLog("h.cpp", "Held", 1, "while held");
        DWORD t1 = GetTickCount();
        ASSERT_EQ(1u, LiveCalls().size());
        // The tick is read before the file stage and its retries, not after them.
        DWORD tick = LiveCalls()[0].tick;
        EXPECT_LT(tick - t0, t1 - tick) << "t0 " << t0 << " tick " << tick << " t1 " << t1;
    }
    AddLog("h.cpp", "Held", 2, "after release");

    std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(1u, lines.size()) << log.Read();
    EXPECT_TRUE(IsLine(lines[0], "\t [h.cpp] [FUNCTION:Held] [LINE:0002] LOG:after release"));
    EXPECT_EQ(2u, LiveCalls().size());
}

TEST_F(AddLogFile, WaitsForAWriterThatLetsGoWithinTheSecond)
{
    log.Create();
    FileHandleGuard held = HoldExclusively(log.Path());
    ASSERT_TRUE(held) << GetLastError();
    std::thread releaser([&held] {
        Sleep(200);
        held.Reset();
    });
    AddLog("h.cpp", "Retry", 1, "written after the retry");
    releaser.join();

    std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(1u, lines.size()) << log.Read();
    EXPECT_TRUE(IsLine(lines[0], "\t [h.cpp] [FUNCTION:Retry] [LINE:0001] LOG:written after the retry"));
}

TEST_F(AddLogFile, HandsTheLiveStageItsTickSourceLineAndArgumentsAfterTheFileLine)
{
    log.Create();
    DWORD t0 = GetTickCount();
    AddLog("C:\\src\\diag\\Live.cpp", "LiveStage", 42, "%s=%d", "pages", 5);
    DWORD t1 = GetTickCount();

    ASSERT_EQ(1u, LiveCalls().size());
    const log_tests::LiveCall& live = LiveCalls()[0];
    EXPECT_EQ("C:\\src\\diag\\Live.cpp", live.sourceFile);
    EXPECT_EQ(42, live.lineNumber);
    EXPECT_EQ("pages=5", live.message);
    EXPECT_LE(t0, live.tick);
    EXPECT_GE(t1, live.tick);
    // The file line is written before the live stage runs.
    EXPECT_NE(std::string::npos, live.logFileAtCall.find("[FUNCTION:LiveStage] [LINE:0042] LOG:pages=5\r\n"))
        << live.logFileAtCall;
}
