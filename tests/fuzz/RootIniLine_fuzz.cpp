// "Root.ini" lines of any shape against any host folder and path buffer size: a match only for
// one of the two keys, in any letter case, with a value that fits the buffer.
#include "DiagnosticsPath.h"
#include "FuzzInput.h"
#include <strings.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const size_t pathBytes = in.Number<uint16_t>() % 400;
    const std::string host = in.Text();
    const std::string line = in.Rest();
    const bool matches = RootIniLineNamesFolder(line.c_str(), host.c_str(), pathBytes);
    if (!matches) return 0;
    const char* text = line.c_str();
    const char* equals = std::strchr(text, '=');
    const std::string key(text, equals ? static_cast<size_t>(equals - text) : std::strlen(text));
    FUZZ_CHECK(strcasecmp(key.c_str(), "SYSTEM DIRECTORY") == 0 || strcasecmp(key.c_str(), "TWAIN PATHNAME") == 0);
    FUZZ_CHECK(!host.empty());
    FUZZ_CHECK(std::strlen(equals ? equals + 1 : "") < pathBytes);
    return 0;
}
