#include "AddLog.h"

void AddLog(const char* sourceFile, const char* functionName, int lineNumber, const char* format, ...) {}
void WriteLogFileLine(const char* sourceFile, const char* functionName, int lineNumber, const char* message) {}
