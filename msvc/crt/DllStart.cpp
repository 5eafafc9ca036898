// A DLL's entry point for the MSVC-ABI build: the C runtime (msvcr90.dll) is already running in the
// process, so this module only constructs its static objects before DllMain and destroys them after
// it, at unload. Their destructors must run while this module's code is still mapped, so atexit is
// this module's own list, not the process's.
#include "Initializers.h"
#include <windows.h>

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);

namespace {

StartFunction* g_exitList = nullptr;
size_t g_exitCount = 0;
size_t g_exitCapacity = 0;

void RunExitList()
{
    while (g_exitCount > 0) g_exitList[--g_exitCount]();
    if (g_exitList) HeapFree(GetProcessHeap(), 0, g_exitList);
    g_exitList = nullptr;
    g_exitCapacity = 0;
}

} // namespace

// The runtime's headers declare atexit as the DLL's import; this definition takes its symbol.
extern "C" int __cdecl ModuleAtExit(StartFunction function) __asm__("_atexit");
extern "C" int __cdecl ModuleAtExit(StartFunction function)
{
    if (g_exitCount == g_exitCapacity) {
        size_t capacity = g_exitCapacity ? g_exitCapacity * 2 : 32;
        size_t bytes = capacity * sizeof(StartFunction);
        void* list = g_exitList ? HeapReAlloc(GetProcessHeap(), 0, g_exitList, bytes) : HeapAlloc(GetProcessHeap(), 0, bytes);
        if (!list) return -1;
        g_exitList = static_cast<StartFunction*>(list);
        g_exitCapacity = capacity;
    }
    g_exitList[g_exitCount++] = function;
    return 0;
}

extern "C" BOOL WINAPI _DllMainCRTStartup(HINSTANCE instance, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_ATTACH) {
        RunStaticInitializers();
        if (!DllMain(instance, reason, reserved)) {
            RunExitList();
            return FALSE;
        }
        return TRUE;
    }
    BOOL result = DllMain(instance, reason, reserved);
    if (reason == DLL_PROCESS_DETACH) RunExitList();
    return result;
}
