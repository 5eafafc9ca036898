/*
 * Checks both directions of handling a command line: taking the program path out of an open
 * command, and putting quotes around a path. The first cuts a result that is too long, the second
 * refuses it.
 */
#include "OpenCommand.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>

// A quoted program runs to the closing quote, or to the end if there is none; an unquoted one ends
// at the first space after any leading spaces.
TEST(OpenCommand, ProgramOfCommand)
{
    struct Case { const char* command; const char* program; };
    const Case cases[] = {
        // command                                        program
        { "\"C:\\Program Files\\Reader\\r.exe\" \"%1\"", "C:\\Program Files\\Reader\\r.exe" },
        { "\"C:\\unterminated quote.exe", "C:\\unterminated quote.exe" },
        { "C:\\Tools\\view.exe %1", "C:\\Tools\\view.exe" },
        { "   C:\\Tools\\view.exe", "C:\\Tools\\view.exe" },
        { "\"\"", "" },
        { "", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        char program[260];
        // The filler makes a missing terminator visible, above all in the rows whose program is
        // empty.
        std::memset(program, 'X', sizeof program);
        ProgramOfCommand(c.command, program, sizeof program);
        EXPECT_STREQ(c.program, program);
    }
}

TEST(OpenCommand, ProgramIsCutAtTheBufferAndTerminated)
{
    std::string longCommand = "\"" + std::string(400, 'a') + "\" %1";
    char program[16 + 1];
    std::memset(program, 'X', sizeof program);
    ProgramOfCommand(longCommand.c_str(), program, 16);
    EXPECT_EQ(std::string(15, 'a'), program);
    EXPECT_EQ('X', program[16]) << "written past the stated size";
}

TEST(OpenCommand, QuotePathFitsOrLeavesTheBufferAlone)
{
    struct Case { size_t pathLength; bool fits; };
    const Case cases[] = {
        // path length    fits a 300-byte buffer: quotes and NUL take 3
        { 0, true }, { 297, true }, { 298, false }, { 1000, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pathLength);
        std::string path(c.pathLength, 'p');
        char out[300 + 1];
        std::memset(out, 'X', sizeof out);
        // A path of 297 characters needs 297 + 2 + 1 = 300 bytes and just fits; 298 is refused
        // before the first byte is changed.
        EXPECT_EQ(c.fits, QuotePath(path.c_str(), out, 300));
        if (c.fits) EXPECT_EQ("\"" + path + "\"", out);
        else EXPECT_EQ('X', out[0]);
        EXPECT_EQ('X', out[300]);
    }
}
