// A console program's entry point for the MSVC-ABI build: the arguments from the C runtime
// (msvcr90.dll), this program's static objects, main, and exit, which runs the atexit list.
#include "Initializers.h"
#include <stdlib.h>

extern "C" int main(int argc, char** argv);

namespace {
struct StartupInfo
{
    int newMode;
};
} // namespace

extern "C" __declspec(dllimport) int __cdecl __getmainargs(int* argc, char*** argv, char*** env, int expandWildcards,
                                                           StartupInfo* info);

// The runtime keeps the program's exit list, which exit runs; atexit itself is no export of it.
extern "C" int __cdecl ProgramAtExit(StartFunction function) __asm__("_atexit");
extern "C" int __cdecl ProgramAtExit(StartFunction function)
{
    return _onexit(reinterpret_cast<_onexit_t>(reinterpret_cast<void*>(function))) ? 0 : -1;
}

extern "C" void __cdecl mainCRTStartup()
{
    int argc = 0;
    char** argv = nullptr;
    char** env = nullptr;
    StartupInfo info = { 0 };
    if (__getmainargs(&argc, &argv, &env, 0, &info) < 0) exit(255);
    RunStaticInitializers();
    exit(main(argc, argv));
}
