// The log call and the desktop log file "AddLog.log".
#include "AddLog.h"
#include "Guard.h"
#include "LiveLog.h"
#include "LogLine.h"
#include <shlobj.h>
#include <cstdio>
#include <cstring>

namespace {

const int kMessageBytes = 260;
const int kLineBytes = 1024;
// wvsprintfA writes at most 1024 characters; the extra byte keeps its result terminated.
const int kFormatScratchBytes = 1025;
const DWORD kSharingRetryMs = 1000;
const DWORD kSharingPauseMs = 5;

// The message, cut at the end of its buffer instead of overflowing it.
void FormatMessageText(char* message, size_t messageBytes, const char* format, va_list arguments)
{
    char scratch[kFormatScratchBytes];
    scratch[0] = '\0';
    if (format) wvsprintfA(scratch, format, arguments);
    scratch[sizeof scratch - 1] = '\0';
    lstrcpynA(message, scratch, static_cast<int>(messageBytes));
}

// Opens the log for appending in text mode; another writer holding it gets up to a second.
FILE* OpenLogForAppend(const char* path)
{
    DWORD start = GetTickCount();
    for (;;) {
        SetLastError(ERROR_SUCCESS);
        FILE* f = std::fopen(path, "at");
        if (f) return f;
        if (GetLastError() != ERROR_SHARING_VIOLATION) return nullptr;
        if (GetTickCount() - start >= kSharingRetryMs) return nullptr;
        Sleep(kSharingPauseMs);
    }
}

} // namespace

void AddLog(const char* sourceFile, const char* functionName, int lineNumber, const char* format, ...)
{
    DWORD tick = GetTickCount();
    char message[kMessageBytes];
    va_list arguments;
    va_start(arguments, format);
    FormatMessageText(message, sizeof message, format, arguments);
    va_end(arguments);

    WriteLogFileLine(sourceFile, functionName, lineNumber, message);

    va_start(arguments, format);
    SendLiveLogLine(sourceFile, lineNumber, format, arguments, tick);
    va_end(arguments);
}

void WriteLogFileLine(const char* sourceFile, const char* functionName, int lineNumber, const char* message)
{
    char path[MAX_PATH] = "";
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, path))) return;
    const char kLogName[] = "\\AddLog.log";
    size_t folderLength = std::strlen(path);
    if (folderLength + sizeof kLogName > sizeof path) return;
    std::memcpy(path + folderLength, kLogName, sizeof kLogName);

    // The log is switched on by creating the file; it is never created here.
    WIN32_FIND_DATAA found;
    if (!FindHandleGuard(FindFirstFileA(path, &found))) return;

    StdFileGuard log(OpenLogForAppend(path));
    if (!log) return;

    SYSTEMTIME now;
    GetLocalTime(&now);
    const LogTime time = { now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds };
    char line[kLineBytes];
    size_t length = BuildLogLine(line, sizeof line, time, sourceFile, functionName, lineNumber, message);
    std::fwrite(line, 1, length, log.Get());
}
