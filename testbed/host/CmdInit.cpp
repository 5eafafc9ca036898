// The init command: registers the engine stand-in below an engine root, initialises the plug-in
// (apiInit) with that root and a settings key, and prints what the host can see of the result:
// the descriptor record, the extension of the chosen format and the stored settings values.
#include "Host.h"
#include <string>

namespace {

// Expects engineRoot to be open for writing. The engine's folder is stored as the text value "Exe
// RegPath" of the new key; SetString takes the text first and the value's name second, and runs
// only when the key could be made.
bool RegisterEngine(CRegExt& engineRoot, const std::string& rootText, const std::string& folder)
{
    CRegExt key;
    if (!key.CreateKey("DUDERIZ11 1", engineRoot, KEY_ALL_ACCESS) || !key.SetString(folder.c_str(), "Exe RegPath")) {
        std::fprintf(stderr, "init: cannot register the engine below %s\n", rootText.c_str());
        return false;
    }
    std::printf("registered %s\\DUDERIZ11 1: Exe RegPath = %s\n", rootText.c_str(), Shown(folder.c_str()).c_str());
    std::string engine = folder + "\\QUEN_OCR32_DLL.dll";
    // A missing engine file only brings a warning: the registration stands and the run continues.
    if (GetFileAttributesA(engine.c_str()) == INVALID_FILE_ATTRIBUTES)
        std::printf("warning: %s does not exist\n", engine.c_str());
    return true;
}

// Both keys must be named here, while ocr and config fall back on defaults. Wrong arguments, keys
// that cannot be opened and a failed registration give 2.
int RunInit(HostSession& s, const std::vector<std::string>& args)
{
    std::string rootText, pluginText, folder;
    if (!OptionValue(args, "--engine-root", rootText) || !OptionValue(args, "--plugin-key", pluginText)) {
        std::fprintf(stderr, "init: needs --engine-root KEY and --plugin-key KEY\n");
        return 2;
    }
    bool registerEngine = HasFlag(args, "--register-engine");
    if (!OptionValue(args, "--engine-folder", folder)) folder = ProgramFolder();

    CRegExt engineRoot, pluginKey;
    // The flag also decides how the root is opened. With it the root is made when missing and
    // opened for writing, which RegisterEngine needs to add its key; without it the root must
    // exist and is opened for reading.
    if (!OpenKeyArgument(rootText, registerEngine, engineRoot)) {
        std::fprintf(stderr, "init: cannot open %s\n", rootText.c_str());
        return 2;
    }
    if (registerEngine && !RegisterEngine(engineRoot, rootText, folder)) return 2;
    if (!OpenKeyArgument(pluginText, true, pluginKey)) {
        std::fprintf(stderr, "init: cannot open %s\n", pluginText.c_str());
        return 2;
    }
    std::printf("process %lu\n", GetCurrentProcessId());
    std::fflush(stdout);

    OcrDescriptor* descriptor = nullptr;
    int r = s.plugin.Slot<PFN_apiInit>(kSlotInit)(&descriptor, engineRoot, pluginKey, &s.context);
    std::printf("apiInit -> %d\n", r);
    // Printed whatever apiInit returned, since a failed call may be told from a successful one by
    // the record too.
    if (descriptor) PrintDescriptor(*descriptor);
    else std::printf("descriptor: not set\n");
    // The extension is asked for only after a nonzero result.
    if (r) {
        char extension[64] = "";
        int e = s.plugin.Slot<PFN_apiGetExtension>(kSlotGetExtension)(extension);
        std::printf("apiGetExtension -> %d \"%s\"\n", e, extension);
    }
    PrintStoredSettings(pluginKey, pluginText);
    PrintSettingsObject(s);
    std::fflush(stdout);
    // Only exactly 1 counts as success; another nonzero result prints the extension above but
    // still exits with 1.
    return r == 1 ? 0 : 1;
}

HostCommand init("init", "--engine-root KEY --plugin-key KEY [--register-engine [--engine-folder DIR]]",
                 "initialises the plug-in (apiInit) with the engine root and the settings key (made when missing) "
                 "and prints the descriptor, the format's extension and the stored settings; --register-engine "
                 "first registers the engine key \"DUDERIZ11 1\" naming DIR (default: this program's folder), "
                 "which holds the engine stand-in. Exits 1 when apiInit returns 0",
                 RunInit);

} // namespace
