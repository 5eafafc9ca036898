/*
 * Builds one line of the log file, showing only the last piece of the source path, and finds that
 * piece by scanning without copying.
 */
#include "LogLine.h"
#include <cstdio>

const char* LastPathPiece(const char* path, size_t* length)
{
    const char* piece = path ? path : "";
    size_t pieceLength = 0;
    // Empty pieces do not replace the last one found, so "src\a.cpp\" still gives "a.cpp" with
    // length 5. The result points into path and is not cut off by a NUL, hence the length.
    for (const char* p = piece; *p;) {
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

size_t BuildLogLine(char* line, size_t lineBytes, const LogTime& t, const char* sourceFile,
                    const char* functionName, int lineNumber, const char* message)
{
    size_t sourceLength = 0;
    const char* source = LastPathPiece(sourceFile, &sourceLength);
    int n = std::snprintf(line, lineBytes, "%04d-%02d-%02d %02d:%02d:%02d.%03d\t [%.*s] [FUNCTION:%s] [LINE:%04d] LOG:%s\n",
                          t.year, t.month, t.day, t.hour, t.minute, t.second, t.milliseconds,
                          static_cast<int>(sourceLength), source, functionName ? functionName : "", lineNumber,
                          message ? message : "");
    size_t length = static_cast<size_t>(n);
    // snprintf returns the length it needed, not what it wrote. With 10 bytes, a longer line ends
    // with its line feed at index 8 and the NUL at index 9.
    if (n < 0 || length >= lineBytes) {
        length = lineBytes - 1;
        line[length - 1] = '\n';
        line[length] = '\0';
    }
    return length;
}
