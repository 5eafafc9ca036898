// The diagnostics log call: a line in the desktop's "AddLog.log" when that file exists, then the
// live stage.
#pragma once
#include <windows.h>
#include <cstdarg>

// The message follows wvsprintfA's rules and is cut after 259 characters.
void AddLog(const char* sourceFile, const char* functionName, int lineNumber, const char* format, ...);
// Appends one line (cut after 1023 characters, line end kept) when the log file exists.
void WriteLogFileLine(const char* sourceFile, const char* functionName, int lineNumber, const char* message);
