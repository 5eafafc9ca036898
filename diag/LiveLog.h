// The live stage of the log: each line handed to an open log viewer window.
#pragma once
#include <windows.h>
#include <cstdarg>

// Formats the message afresh from format and arguments.
void SendLiveLogLine(const char* sourceFile, int lineNumber, const char* format, va_list arguments, DWORD tick);
