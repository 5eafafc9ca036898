/*
 * Takes the program out of a command line and, the other way round, puts a path in quotes. When
 * room is short, the first cuts its result, while the second returns false and writes nothing.
 */
#include "OpenCommand.h"
#include <cstring>

void ProgramOfCommand(const char* command, char* program, size_t programBytes)
{
    if (!program || programBytes == 0) return;
    const char* start = command ? command : "";
    const char* end = nullptr;
    if (*start == '"') {
        ++start;
        end = std::strchr(start, '"');
    } else {
        while (*start == ' ') ++start;
        end = std::strchr(start, ' ');
    }
    // Without a closing quote or a space, the rest of the command is the program.
    size_t length = end ? static_cast<size_t>(end - start) : std::strlen(start);
    if (length >= programBytes) length = programBytes - 1;
    std::memcpy(program, start, length);
    program[length] = '\0';
}

bool QuotePath(const char* path, char* out, size_t outBytes)
{
    size_t length = path ? std::strlen(path) : 0;
    // The 3 extra bytes are two quotes and the NUL; a null path gives just the quotes.
    if (!out || length + 3 > outBytes) return false;
    out[0] = '"';
    std::memcpy(out + 1, path, length);
    out[length + 1] = '"';
    out[length + 2] = '\0';
    return true;
}
