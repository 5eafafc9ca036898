// Open commands of any form read into program buffers of any size, and paths quoted into
// parameter buffers of any size: nothing written past the buffer, always terminated, never cut.
#include "FuzzInput.h"
#include "OpenCommand.h"
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const size_t programBytes = 1 + in.Number<uint16_t>() % 300;
    const size_t quoteBytes = in.Number<uint16_t>() % 320;
    const std::string command = in.Text();
    const std::string path = in.Rest();

    std::unique_ptr<char[]> program(new char[programBytes]);
    ProgramOfCommand(command.c_str(), program.get(), programBytes);
    const size_t length = strnlen(program.get(), programBytes);
    FUZZ_CHECK(length < programBytes);
    FUZZ_CHECK(command.find(std::string(program.get(), length)) != std::string::npos);

    std::unique_ptr<char[]> quoted(new char[quoteBytes ? quoteBytes : 1]);
    quoted[0] = 'X';
    const char* pathText = path.c_str();
    const size_t pathLength = std::strlen(pathText);
    if (QuotePath(pathText, quoted.get(), quoteBytes)) {
        FUZZ_CHECK(pathLength + 3 <= quoteBytes);
        FUZZ_CHECK(quoted[0] == '"' && quoted[pathLength + 1] == '"' && quoted[pathLength + 2] == '\0');
        FUZZ_CHECK(std::memcmp(quoted.get() + 1, pathText, pathLength) == 0);
    } else {
        FUZZ_CHECK(pathLength + 3 > quoteBytes);
        FUZZ_CHECK(quoted[0] == 'X');
    }
    return 0;
}
