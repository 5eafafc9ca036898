// The module version number against 64-bit arithmetic, unique ticks, block names into buffers of
// any size, and module numbers of any name.
#include "FuzzInput.h"
#include "LiveLine.h"
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    const uint32_t ms = in.Number<uint32_t>();
    const uint32_t ls = in.Number<uint32_t>();
    const uint32_t tick = in.Number<uint32_t>();
    const uint32_t lastTick = in.Number<uint32_t>();
    const size_t nameBytes = in.Number<uint8_t>() % 40;
    const std::string module = in.Rest();

    const uint64_t second = ms & 0xFFFFu, third = ls >> 16, fourth = ls & 0xFFFFu;
    FUZZ_CHECK(ModuleVersionNumber(ms, ls) == static_cast<uint32_t>((second * 10000u + third) * 10000u + fourth));

    const uint32_t next = NextUniqueTick(tick, lastTick);
    FUZZ_CHECK(next == (tick > lastTick ? tick : lastTick + 1u));
    FUZZ_CHECK(next != lastTick);

    std::unique_ptr<char[]> name(new char[nameBytes ? nameBytes : 1]);
    name[0] = 'X';
    LiveBlockName(lastTick, tick, name.get(), nameBytes);
    if (nameBytes == 0) {
        FUZZ_CHECK(name[0] == 'X');
    } else {
        const size_t length = strnlen(name.get(), nameBytes);
        FUZZ_CHECK(length < nameBytes);
        FUZZ_CHECK(length == (nameBytes < kLiveBlockNameBytes ? nameBytes - 1 : kLiveBlockNameBytes - 1));
    }

    const uint32_t number = GetModuleNumber(module.c_str());
    FUZZ_CHECK(number <= kModuleNumberCount);
    if (number) FUZZ_CHECK(std::strcmp(ModuleNumberTable[number - 1], module.c_str()) == 0);
    return 0;
}
