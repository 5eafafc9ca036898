// Reading a file class's open command, and quoting a path for a program's command line.
#pragma once
#include <cstddef>

// The program an open command starts: for a quoted command the text between its first two double
// quotes (the rest when there is no second one), else the text up to the first blank, leading
// blanks skipped. Cut at the end of program, which is always terminated (programBytes > 0).
void ProgramOfCommand(const char* command, char* program, size_t programBytes);

// path in double quotes into out; false, with out untouched, when the quoted path does not fit,
// so that no program is ever started on a path cut short.
bool QuotePath(const char* path, char* out, size_t outBytes);
