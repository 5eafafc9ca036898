// Commands that locate the engine and bind the adaptor (apiLoadEngine, apiInit) and show the icon.
#include "Host.h"
#include <cstdlib>

namespace {

// The process number tells this host's message boxes from those of other processes.
void PrintProcess()
{
    // Flushed before the plug-in is called, so the number can be read while a box is still open.
    std::printf("process %lu\n", GetCurrentProcessId());
    std::fflush(stdout);
}

void PrintIconAndAdaptor(HostSession& s)
{
    // The icon handle is this function's to destroy once its presence has been printed.
    // GetModuleHandleA neither loads the DLL nor adds a reference, so asking does not change the
    // answer.
    HICON icon = s.plugin.Slot<PFN_apiGetIcon>(kSlotGetIcon)();
    std::printf("apiGetIcon -> %s\n", icon ? "icon" : "none");
    if (icon) DestroyIcon(icon);
    std::printf("adaptor %s\n", GetModuleHandleA("ZELOCR.dll") ? "loaded" : "not loaded");
}

// The engine root named by --engine-root; an empty key object when absent.
bool EngineRoot(const std::vector<std::string>& args, const char* command, CRegExt& root)
{
    std::string text;
    if (!OptionValue(args, "--engine-root", text)) return true;
    if (OpenKeyArgument(text, false, root)) return true;
    std::fprintf(stderr, "%s: cannot open %s\n", command, text.c_str());
    return false;
}

// atoi gives 0 for text that is no number, so "abc", "0" and "-3" all mean one round, as does a
// missing option; "3" means three.
int Repeat(const std::vector<std::string>& args)
{
    std::string text;
    int n = OptionValue(args, "--repeat", text) ? std::atoi(text.c_str()) : 1;
    return n > 0 ? n : 1;
}

// Passes the same root object in each round, so repeated binding can be watched. The results are
// only printed: the status is 0 even when apiLoadEngine returns 0, and 2 when the root cannot be
// opened.
int RunLoadEngine(HostSession& s, const std::vector<std::string>& args)
{
    CRegExt root;
    if (!EngineRoot(args, "loadengine", root)) return 2;
    PrintProcess();
    for (int i = Repeat(args); i > 0; --i) {
        int r = s.plugin.Slot<PFN_apiLoadEngine>(kSlotLoadEngine)(root);
        std::printf("apiLoadEngine -> %d\n", r);
        std::fflush(stdout);
    }
    PrintIconAndAdaptor(s);
    return 0;
}

// Like RunLoadEngine, reports apiInit's result without turning it into an exit status.
int RunInitEngine(HostSession& s, const std::vector<std::string>& args)
{
    CRegExt root, pluginKey;
    if (!EngineRoot(args, "initengine", root)) return 2;
    std::string text;
    // Without the option the key object stays unopened and goes to apiInit like that; with it, the
    // key is made when missing.
    if (OptionValue(args, "--plugin-key", text) && !OpenKeyArgument(text, true, pluginKey)) {
        std::fprintf(stderr, "initengine: cannot open %s\n", text.c_str());
        return 2;
    }
    PrintProcess();
    OcrDescriptor* descriptor = nullptr;
    // descriptor starts as null, so the next line can tell whether the call set it.
    int r = s.plugin.Slot<PFN_apiInit>(kSlotInit)(&descriptor, root, pluginKey, &s.context);
    std::printf("apiInit -> %d, descriptor %s\n", r, descriptor ? "set" : "not set");
    PrintIconAndAdaptor(s);
    return 0;
}

HostCommand loadEngine("loadengine", "--engine-root KEY [--repeat N]",
                       "locates the engine below KEY and binds the adaptor (apiLoadEngine, N times), then "
                       "asks for the engine's icon (apiGetIcon) and tells whether ZELOCR.dll is loaded",
                       RunLoadEngine);
HostCommand initEngine("initengine", "--engine-root KEY [--plugin-key KEY]",
                       "initialises the plug-in (apiInit) with the engine and settings keys, then asks for the "
                       "engine's icon (apiGetIcon) and tells whether ZELOCR.dll is loaded",
                       RunInitEngine);

} // namespace
