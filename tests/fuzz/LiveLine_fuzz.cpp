// Live lines of any values into line buffers of any size, the module file name into name buffers of
// any size, and the line into the 1024-byte block: nothing past a buffer, always terminated. With
// the real buffer and clock values the line fits its 520 bytes whole: six pieces, each within its
// own bound, the message last and closed.
#include "FuzzInput.h"
#include "LiveLine.h"
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const size_t lineBytes = 1 + in.Number<uint16_t>() % 1100;
    const size_t nameBytes = 1 + in.Number<uint8_t>() % 40;
    LiveLineValues v;
    v.hour = in.Number<int>();
    v.minute = in.Number<int>();
    v.second = in.Number<int>();
    v.threadId = in.Number<uint32_t>();
    v.moduleVersion = in.Number<uint32_t>();
    v.lineNumber = in.Number<int>();
    const std::string modulePath = in.Text();
    const std::string source = in.Text();
    const std::string message = in.Rest();

    std::unique_ptr<char[]> name(new char[nameBytes]);
    ModuleFileName(modulePath.c_str(), name.get(), nameBytes);
    FUZZ_CHECK(strnlen(name.get(), nameBytes) < nameBytes);
    FUZZ_CHECK(std::strchr(name.get(), '\\') == nullptr);
    v.moduleName = name.get();
    v.sourceFile = source.c_str();
    v.message = message.c_str();

    std::unique_ptr<char[]> line(new char[lineBytes]);
    const size_t n = BuildLiveLine(v, line.get(), lineBytes);
    FUZZ_CHECK(n < lineBytes && line[n] == '\0' && std::strlen(line.get()) == n);

    char real[kLiveLineBytes];
    v.hour = static_cast<int>(static_cast<unsigned>(v.hour) % 24);
    v.minute = static_cast<int>(static_cast<unsigned>(v.minute) % 60);
    v.second = static_cast<int>(static_cast<unsigned>(v.second) % 60);
    const size_t length = BuildLiveLine(v, real, sizeof real);
    FUZZ_CHECK(length < sizeof real && real[length] == '\0');
    FUZZ_CHECK(length >= 2 && real[length - 1] == ']');
    // The message's piece: its bracket holds at most 257 characters.
    const char* messageStart = real + length - 1;
    size_t messageChars = std::strlen(message.c_str());
    messageChars = messageChars < kLiveMessageBytes - 3 ? messageChars : kLiveMessageBytes - 3;
    messageStart -= messageChars;
    FUZZ_CHECK(messageStart > real && messageStart[-1] == '[');
    FUZZ_CHECK(std::memcmp(messageStart, message.c_str(), messageChars) == 0);

    std::unique_ptr<char[]> block(new char[kLiveBlockBytes]);
    const size_t copied = PutLineInBlock(block.get(), kLiveBlockBytes, line.get());
    FUZZ_CHECK(copied == n && block[copied] == '\0');
    return 0;
}
