// The diagnostics log call.
#pragma once
#include <windows.h>
#include <cstdarg>

void AddLog(const char* sourceFile, const char* functionName, int lineNumber, const char* format, ...);
void WriteLogFileLine(const char* sourceFile, const char* functionName, int lineNumber, const char* message);
// The live stage; formats the message afresh from format and arguments.
void SendLiveLogLine(const char* sourceFile, int lineNumber, const char* format, va_list arguments, DWORD tick);
