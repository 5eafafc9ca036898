// The log call and the desktop log file "AddLog.log".
#include "AddLog.h"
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

struct FileCloser
{
    explicit FileCloser(FILE* f) : file(f) {}
    ~FileCloser() { if (file) std::fclose(file); }
    FileCloser(const FileCloser&) = delete;
    FileCloser& operator=(const FileCloser&) = delete;
    FILE* file;
};

// The message, cut at the end of its buffer instead of overflowing it.
void FormatMessageText(char* message, size_t messageBytes, const char* format, va_list arguments)
{
    char scratch[kFormatScratchBytes];
    scratch[0] = '\0';
    if (format) wvsprintfA(scratch, format, arguments);
    scratch[sizeof scratch - 1] = '\0';
    lstrcpynA(message, scratch, static_cast<int>(messageBytes));
}

// The last backslash-separated piece that is not empty; its length in *length.
const char* LastPathPiece(const char* path, size_t* length)
{
    const char* piece = path;
    size_t pieceLength = 0;
    for (const char* p = path; *p;) {
        const char* end = p;
        while (*end && *end != '\\') ++end;
        if (end > p) {
            piece = p;
            pieceLength = static_cast<size_t>(end - p);
        }
        p = *end ? end + 1 : end;
    }
    *length = pieceLength;
    return piece;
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
    HANDLE search = FindFirstFileA(path, &found);
    if (search == INVALID_HANDLE_VALUE) return;
    FindClose(search);

    FileCloser log(OpenLogForAppend(path));
    if (!log.file) return;

    size_t sourceLength = 0;
    const char* source = LastPathPiece(sourceFile ? sourceFile : "", &sourceLength);
    SYSTEMTIME now;
    GetLocalTime(&now);

    char line[kLineBytes];
    int n = std::snprintf(line, sizeof line, "%04d-%02d-%02d %02d:%02d:%02d.%03d\t [%.*s] [FUNCTION:%s] [LINE:%04d] LOG:%s\n",
                          now.wYear, now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond,
                          now.wMilliseconds, static_cast<int>(sourceLength), source,
                          functionName ? functionName : "", lineNumber, message ? message : "");
    size_t length = static_cast<size_t>(n);
    if (n < 0 || length >= sizeof line) {
        // Cut at the buffer's end, but keep the line end so the next line starts on its own.
        length = sizeof line - 1;
        line[length - 1] = '\n';
        line[length] = '\0';
    }
    std::fwrite(line, 1, length, log.file);
}
