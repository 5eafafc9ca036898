// A host for the live log tests, copied under the host names a test needs (Pagenta.exe,
// pagenta.exe, ...): it loads a probe module and logs through it, or holds a shared block.
//   LiveLogHost.exe log PROBE MESSAGE...   one log call per message, then the live values
//   LiveLogHost.exe hold NAME MS           a 1024-byte block NAME filled with 'Z', held MS ms
#include "Guard.h"
#include "LiveLog.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

typedef void(__cdecl* ProbeAddLogFn)(const char*, const char*, int, const char*, const char*);
typedef const LiveLogValues*(__cdecl* ProbeValuesFn)();

int Log(const char* probePath, int count, char** messages)
{
    ModuleGuard probe(LoadLibraryA(probePath));
    if (!probe) {
        std::printf("cannot load %s: %lu\n", probePath, GetLastError());
        return 1;
    }
    auto addLog = reinterpret_cast<ProbeAddLogFn>(reinterpret_cast<void*>(GetProcAddress(probe.Get(), "ProbeAddLog")));
    auto values = reinterpret_cast<ProbeValuesFn>(reinterpret_cast<void*>(GetProcAddress(probe.Get(), "ProbeLiveLogValues")));
    if (!addLog || !values) return 1;
    for (int i = 0; i < count; ++i) addLog("C:\\src\\tests\\LiveLogHost.cpp", "Log", 40 + i, "%s", messages[i]);
    const LiveLogValues* v = values();
    std::printf("thread %lu\n", GetCurrentThreadId());
    std::printf("host image name %s\n", v->hostImageName);
    std::printf("last tick %lu\n", v->lastTick);
    std::fflush(stdout);
    return 0;
}

int Hold(const char* name, DWORD ms)
{
    HandleGuard block(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kLiveBlockBytes, name));
    if (!block) return 1;
    {
        MappedViewGuard view(MapViewOfFile(block.Get(), FILE_MAP_WRITE, 0, 0, kLiveBlockBytes));
        if (!view) return 1;
        std::memset(view.Get(), 'Z', kLiveBlockBytes);
    }
    std::printf("holding %s\n", name);
    std::fflush(stdout);
    Sleep(ms);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], "log") == 0) return Log(argv[2], argc - 3, argv + 3);
    if (argc == 4 && std::strcmp(argv[1], "hold") == 0)
        return Hold(argv[2], static_cast<DWORD>(std::strtoul(argv[3], nullptr, 10)));
    std::fprintf(stderr, "usage: LiveLogHost.exe log PROBE MESSAGE... | hold NAME MS\n");
    return 2;
}
