// StripDottedComponents over any text in a buffer of exactly its size: never longer, no empty
// piece, no edge backslash, every later piece free of dots, and a second pass changes nothing.
#include "DiagnosticsPath.h"
#include "FuzzInput.h"
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const std::string path = in.Text();
    std::unique_ptr<char[]> buffer(new char[path.size() + 1]);
    std::memcpy(buffer.get(), path.c_str(), path.size() + 1);
    StripDottedComponents(buffer.get());
    const std::string once = buffer.get();
    FUZZ_CHECK(once.size() <= path.size());
    if (path.find_first_not_of('\\') == std::string::npos) {
        FUZZ_CHECK(once == path);
        return 0;
    }
    FUZZ_CHECK(!once.empty() && once.front() != '\\' && once.back() != '\\');
    FUZZ_CHECK(once.find("\\\\") == std::string::npos);
    const size_t firstEnd = once.find('\\');
    if (firstEnd != std::string::npos) FUZZ_CHECK(once.find('.', firstEnd) == std::string::npos);
    StripDottedComponents(buffer.get());
    FUZZ_CHECK(once == buffer.get());
    return 0;
}
