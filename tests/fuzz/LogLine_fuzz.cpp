// Log lines of any pieces into line buffers of any size from 2 bytes on: bounded, terminated, and
// always ending with the line end.
#include "FuzzInput.h"
#include "LogLine.h"
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const size_t lineBytes = 2 + in.Number<uint16_t>() % 1100;
    LogTime t;
    t.year = in.Number<int>();
    t.month = in.Number<int>();
    t.day = in.Number<int>();
    t.hour = in.Number<int>();
    t.minute = in.Number<int>();
    t.second = in.Number<int>();
    t.milliseconds = in.Number<int>();
    const int lineNumber = in.Number<int>();
    const std::string source = in.Text();
    const std::string function = in.Text();
    const std::string message = in.Rest();

    size_t pieceLength = 0;
    const char* piece = LastPathPiece(source.c_str(), &pieceLength);
    FUZZ_CHECK(piece >= source.c_str() && piece + pieceLength <= source.c_str() + source.size());
    FUZZ_CHECK(std::memchr(piece, '\\', pieceLength) == nullptr);

    std::unique_ptr<char[]> line(new char[lineBytes]);
    const size_t n = BuildLogLine(line.get(), lineBytes, t, source.c_str(), function.c_str(), lineNumber, message.c_str());
    FUZZ_CHECK(n < lineBytes);
    FUZZ_CHECK(line[n] == '\0');
    FUZZ_CHECK(n >= 1 && line[n - 1] == '\n');
    return 0;
}
