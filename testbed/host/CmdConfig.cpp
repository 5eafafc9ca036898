// The configuration: initialises the plug-in (apiInit) with the engine root and the settings key,
// runs its configuration dialog (apiConfig) on this, the host's main thread, and once the dialog
// has closed prints what the host sees: the summary, the format's extension and the stored values.
#include "BoxReport.h"
#include "Host.h"
#include <cstdlib>

namespace {

// Works in a fixed order: check the arguments, register if asked, open both keys, apiInit, the
// dialog, then the report. Returns 2 for a bad argument or a settings key that cannot be opened, 1
// when registration or apiInit fails, and otherwise 0, whatever apiConfig returned.
int RunConfig(HostSession& s, const std::vector<std::string>& args)
{
    // This pass only rejects what it does not know; OptionValue reads the values afterwards.
    for (size_t i = 0; i < args.size(); ++i) {
        bool valued = args[i] == "--engine-root" || args[i] == "--plugin-key" || args[i] == "--engine-folder";
        // A name that needs a value but stands last fails this test and is reported as unexpected.
        // With "--engine-root K" at 0 and 1, i steps over K, so K is not checked as an option.
        if ((valued && i + 1 < args.size()) || args[i] == "--register-engine") {
            i += valued ? 1 : 0;
            continue;
        }
        std::fprintf(stderr, "config: unexpected argument %s (see --help)\n", args[i].c_str());
        return 2;
    }
    std::string rootText = kDefaultEngineRoot, pluginText = kDefaultPluginKey, folder = ProgramFolder();
    OptionValue(args, "--engine-root", rootText);
    OptionValue(args, "--plugin-key", pluginText);
    OptionValue(args, "--engine-folder", folder);
    // Registering comes before the root is opened, because it makes a missing root; the other way
    // round the root would be reported as absent.
    if (HasFlag(args, "--register-engine") && !RegisterEngineKey("config", rootText, folder)) return 1;

    CRegExt engineRoot, pluginKey;
    // A missing root does not end the run: apiInit's result decides below.
    if (!OpenKeyArgument(rootText, false, engineRoot)) std::printf("engine root %s does not exist\n", rootText.c_str());
    if (!OpenKeyArgument(pluginText, true, pluginKey)) {
        std::fprintf(stderr, "config: cannot open %s\n", pluginText.c_str());
        return 2;
    }
    std::printf("process %lu\n", GetCurrentProcessId());

    OcrDescriptor* descriptor = nullptr;
    int ready = s.plugin.Slot<PFN_apiInit>(kSlotInit)(&descriptor, engineRoot, pluginKey, &s.context);
    std::printf("apiInit -> %d\n", ready);
    if (!ready) {
        std::fprintf(stderr, "config: no engine ready below %s: %s\n", rootText.c_str(), kNoEngineHint);
        return kExitFailed;
    }
    const char* display = std::getenv("DISPLAY");
    std::printf("the configuration dialog is open on X display %s (a virtual display such as xvfb-run's "
                "shows it to nobody); it ends with OK, which saves the settings, or with Cancel or its close "
                "box, which keep them\n",
                display && *display ? display : "(none named)");
    // The dialog call blocks, so buffered lines would reach a pipe or log only after it closed.
    std::fflush(stdout);

    // A person works in the dialog: the boxes it raises are theirs to answer.
    boxreport::Pause(true);
    int r = s.plugin.Slot<PFN_apiInt>(kSlotConfig)();
    boxreport::Pause(false);
    std::printf("apiConfig -> %d\n", r);
    if (descriptor) PrintDescriptor(*descriptor);
    char extension[64] = "";
    int e = s.plugin.Slot<PFN_apiGetExtension>(kSlotGetExtension)(extension);
    // Ends the text within the array for printf, whatever was copied.
    extension[sizeof extension - 1] = '\0';
    std::printf("apiGetExtension -> %d \"%s\"\n", e, extension);
    // Read after the dialog has returned, so that values saved by OK are the ones printed.
    PrintStoredSettings(pluginKey, pluginText);
    PrintSettingsObject(s);
    std::fflush(stdout);
    return 0;
}

HostCommand config("config", "[--engine-root KEY] [--plugin-key KEY] [--register-engine [--engine-folder DIR]]",
                   "initialises the plug-in (apiInit), opens its configuration dialog (apiConfig) and, once the "
                   "dialog has closed, prints the descriptor, the format's extension and the stored settings. "
                   "--register-engine first registers the engine key \"DUDERIZ11 1\" naming DIR (default: this "
                   "program's folder) unless that key names another engine's folder. The dialog waits for a person: "
                   "run it on a real display. Keys default to those of ocr, so the next ocr scan uses what OK saved. "
                   "Exits 1 when apiInit returns 0",
                   RunConfig);

} // namespace
