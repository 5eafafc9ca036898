// The init command: registers the engine stand-in below an engine root, initialises the plug-in
// (apiInit) with that root and a settings key, and prints what the host can see of the result:
// the descriptor record, the extension of the chosen format and the stored settings values.
#include "Host.h"
#include "SettingsSchema.h"
#include <string>

namespace {

// A text with its line breaks shown as \n, in double quotes.
std::string Shown(const char* text)
{
    std::string out = "\"";
    for (const char* p = text; p && *p; ++p) {
        if (*p == '\n') out += "\\n";
        else out += *p;
    }
    return out + "\"";
}

bool RegisterEngine(CRegExt& engineRoot, const std::string& rootText, const std::string& folder)
{
    CRegExt key;
    if (!key.CreateKey("DUDERIZ11 1", engineRoot, KEY_ALL_ACCESS) || !key.SetString(folder.c_str(), "Exe RegPath")) {
        std::fprintf(stderr, "init: cannot register the engine below %s\n", rootText.c_str());
        return false;
    }
    std::printf("registered %s\\DUDERIZ11 1: Exe RegPath = %s\n", rootText.c_str(), Shown(folder.c_str()).c_str());
    std::string engine = folder + "\\QUEN_OCR32_DLL.dll";
    if (GetFileAttributesA(engine.c_str()) == INVALID_FILE_ATTRIBUTES)
        std::printf("warning: %s does not exist\n", engine.c_str());
    return true;
}

void PrintDescriptor(const OcrDescriptor& d)
{
    std::printf("descriptor resolutions:");
    for (INT_PTR i = 0; i < d.resolutions.GetSize(); ++i) std::printf(" %lu", d.resolutions.GetAt(i));
    std::printf("\n");
    std::printf("descriptor name: %s\n", Shown(d.name).c_str());
    std::printf("descriptor flags: 0x%lX\n", d.flags);
    std::printf("descriptor options: %d %d %d %d %d %d\n", d.option1, d.option2, d.option3, d.option4, d.option5,
                d.option6);
    std::printf("descriptor pagesPerDocument: %d\n", d.pagesPerDocument);
    std::printf("descriptor pdfA: %d\n", d.pdfA);
}

// The values below "Private" as stored; a missing one means the plug-in took its default.
void PrintStoredSettings(CRegExt& pluginKey, const std::string& keyText)
{
    std::printf("stored settings (%s\\%s):\n", keyText.c_str(), kPrivateKeyName);
    CRegExt privateKey;
    if (!privateKey.OpenReadOnly(kPrivateKeyName, pluginKey)) {
        std::printf("  (no Private key)\n");
        return;
    }
    for (const SettingValue* value : settings_schema::kAll) {
        const char* name = value->name;
        BYTE data[1024];
        DWORD type = 0, size = sizeof data - 1;
        LONG err = RegQueryValueExA(privateKey.GetHandle(), name, nullptr, &type, data, &size);
        if (err != ERROR_SUCCESS) {
            std::printf("  %s: not stored (the default applies)\n", name);
        } else if (type == REG_DWORD && size == sizeof(DWORD)) {
            DWORD v = *reinterpret_cast<DWORD*>(data);
            std::printf("  %s = %lu (REG_DWORD)\n", name, v);
        } else if (type == REG_SZ || type == REG_EXPAND_SZ) {
            data[size] = '\0';
            std::printf("  %s = %s (%s)\n", name, Shown(reinterpret_cast<char*>(data)).c_str(),
                        type == REG_SZ ? "REG_SZ" : "REG_EXPAND_SZ");
        } else {
            std::printf("  %s: stored with type %lu, %lu bytes (the default applies)\n", name, type, size);
        }
    }
}

// A test build of the plug-in lists the settings object's members; the shipped one cannot.
void PrintSettingsObject(const HostSession& s)
{
    typedef int (*Describe)(char*, int);
    auto describe = reinterpret_cast<Describe>(
        reinterpret_cast<void*>(GetProcAddress(s.plugin.Handle(), "SettingsProbeDescribe")));
    if (!describe) return;
    int n = describe(nullptr, 0);
    std::string text(static_cast<size_t>(n) + 1, '\0');
    describe(&text[0], n + 1);
    text.resize(static_cast<size_t>(n));
    std::printf("settings object (test build of the plug-in):\n");
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::printf("settings object: %s\n", text.substr(pos, end - pos).c_str());
        pos = end + 1;
    }
}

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
    if (descriptor) PrintDescriptor(*descriptor);
    else std::printf("descriptor: not set\n");
    if (r) {
        char extension[64] = "";
        int e = s.plugin.Slot<PFN_apiGetExtension>(kSlotGetExtension)(extension);
        std::printf("apiGetExtension -> %d \"%s\"\n", e, extension);
    }
    PrintStoredSettings(pluginKey, pluginText);
    PrintSettingsObject(s);
    std::fflush(stdout);
    return r == 1 ? 0 : 1;
}

HostCommand init("init", "--engine-root KEY --plugin-key KEY [--register-engine [--engine-folder DIR]]",
                 "initialises the plug-in (apiInit) with the engine root and the settings key (made when missing) "
                 "and prints the descriptor, the format's extension and the stored settings; --register-engine "
                 "first registers the engine key \"DUDERIZ11 1\" naming DIR (default: this program's folder), "
                 "which holds the engine stand-in. Exits 1 when apiInit returns 0",
                 RunInit);

} // namespace
