/*
 * Checks that a log line for the file is put together from its time, source, function, line number
 * and message, and that a line too long for its buffer still ends in a line feed and a terminator.
 */
#include "LogLine.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>

TEST(LogLine, LastPathPiece)
{
    struct Case { const char* path; const char* piece; };
    const Case cases[] = {
        // path                    last piece that is not empty
        { ".\\DUDERIZ11", "DUDERIZ11" },
        { "C:\\src\\job.cpp", "job.cpp" },
        { "name", "name" },
        { "dir\\\\", "dir" },
        { "\\\\", "" },
        { "", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // No row has a piece of 99 characters, so a call that leaves the length unset fails, even
        // where the piece is empty.
        size_t length = 99;
        const char* piece = LastPathPiece(c.path, &length);
        EXPECT_EQ(c.piece, std::string(piece, length));
    }
}

TEST(LogLine, BuildsTheFileLine)
{
    const LogTime t = { 2026, 3, 4, 5, 6, 7, 89 };
    char line[1024];
    size_t n = BuildLogLine(line, sizeof line, t, ".\\DUDERIZ11", "apiOcr", 567, "0 nExportNum convert fail..");
    EXPECT_EQ("2026-03-04 05:06:07.089\t [DUDERIZ11] [FUNCTION:apiOcr] [LINE:0567] LOG:0 nExportNum convert fail..\n",
              std::string(line, n));
    EXPECT_EQ(std::strlen(line), n);
}

TEST(LogLine, LongLineIsCutButKeepsItsLineEnd)
{
    const LogTime t = { 2026, 12, 31, 23, 59, 59, 999 };
    std::string message(2000, 'm');
    char line[1024 + 1];
    std::memset(line, 'X', sizeof line);
    // The message gives way to the ending: 1022 characters of text, then the line feed at 1022 and
    // the terminator at 1023. The extra byte at 1024 must keep its 'X'.
    size_t n = BuildLogLine(line, 1024, t, "src", "f", 1, message.c_str());
    EXPECT_EQ(1023u, n);
    EXPECT_EQ('\n', line[1022]);
    EXPECT_EQ('\0', line[1023]);
    EXPECT_EQ('X', line[1024]);
}
