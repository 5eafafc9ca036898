// The log file's line: "date time<TAB> [source] [FUNCTION:f] [LINE:n] LOG:message" and its line end.
#pragma once
#include <cstddef>

struct LogTime
{
    int year, month, day, hour, minute, second, milliseconds;
};

// The last backslash-separated piece of path that is not empty; its length in *length.
const char* LastPathPiece(const char* path, size_t* length);

// The whole line into line (lineBytes >= 2); a line too long for the buffer is cut at its end but
// keeps its line end, so the next line starts on its own. Returns the line's length.
size_t BuildLogLine(char* line, size_t lineBytes, const LogTime& time, const char* sourceFile,
                    const char* functionName, int lineNumber, const char* message);
