// What the host's commands share: the default keys, registering the engine stand-in, and printing
// what the host can see of the plug-in's settings.
#include "Host.h"
#include "SettingsSchema.h"

const char kDefaultEngineRoot[] = "HKCU\\Software\\Pagenta\\Engines";
const char kDefaultPluginKey[] = "HKCU\\Software\\Pagenta\\Plugins\\DUDERIZ11";

const char kNoEngineHint[] =
    "its key \"DUDERIZ11 1\" must name the engine's folder in \"Exe RegPath\" (the reference installation's "
    "register.sh registers its Engine folder; --register-engine registers this program's folder, where the "
    "engine stand-in lies), or --engine-root names another root";

const char kExitStatusTable[] =
    "  0  done: every document's file was written by this run\n"
    "  1  failed: the plug-in found no engine (apiInit 0), the conversion failed, a document's file\n"
    "     was not written by this run, or a message box reported an error\n"
    "  2  usage: unknown command or option, a value missing, no page or no --out, a key that cannot be opened,\n"
    "     a page or output name that the ANSI code page cannot hold\n"
    "  3  an output folder is missing or cannot be written; nothing was converted\n";

// GetFullPathNameA returns the length without the terminator on success but the size it needs when
// the buffer is too small, so the n < sizeof full test tells the two apart. A result of 300
// characters reports 301, which is not below MAX_PATH (260), and the path then comes back as it
// was given, just as it does on failure.
std::string FullPath(const std::string& path)
{
    char full[MAX_PATH] = "";
    DWORD n = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
    return n > 0 && n < sizeof full ? std::string(full) : path;
}

// Opens or creates the engine key below engineRoot, then either leaves the folder it already names
// or writes the new one. Keeping another engine's entry counts as success, so a caller that gets
// true cannot conclude that folder is now the registered one.
bool RegisterEngineKey(const char* command, const std::string& engineRoot, const std::string& folder)
{
    CRegExt root, engineKey;
    if (!OpenKeyArgument(engineRoot, true, root) || !engineKey.CreateKey("DUDERIZ11 1", root, KEY_ALL_ACCESS)) {
        std::fprintf(stderr, "%s: cannot create the engine key below %s\n", command, engineRoot.c_str());
        return false;
    }
    std::string full = FullPath(folder);
    // Another installation's engine, which later scans rely on, keeps its key.
    char named[MAX_PATH] = "";
    // All three tests must hold for the old entry to stay: a readable value, a folder that differs
    // from ours apart from case, and the engine DLL present in it. A missing value or a folder
    // that no longer holds the DLL is overwritten.
    if (engineKey.GetString(named, "Exe RegPath", sizeof named) && _stricmp(named, full.c_str()) != 0 &&
        GetFileAttributesA((std::string(named) + "\\QUEN_OCR32_DLL.dll").c_str()) != INVALID_FILE_ATTRIBUTES) {
        std::printf("engine key %s\\DUDERIZ11 1 already names the engine in %s: left as it is "
                    "(--engine-root KEY registers below a key of your own)\n",
                    engineRoot.c_str(), named);
        return true;
    }
    bool ok = engineKey.SetString(full.c_str(), "Exe RegPath") != 0;
    std::printf("engine registered: %s\\DUDERIZ11 1, Exe RegPath = %s\n", engineRoot.c_str(), full.c_str());
    return ok;
}

// Quotes a text for a one-line report: a line break becomes a backslash and an n, so a value never
// spreads over several output lines. A null pointer gives an empty pair of quotes.
std::string Shown(const char* text)
{
    std::string out = "\"";
    for (const char* p = text; p && *p; ++p) {
        if (*p == '\n') out += "\\n";
        else out += *p;
    }
    return out + "\"";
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

// Reads the raw registry values instead of asking the plug-in, so the type and size of a stored
// value can be shown too. The key is opened read-only, and just the names in settings_schema::kAll
// are looked up.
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
        // One byte of the buffer is held back from the query; the terminator written for strings
        // further down needs it.
        DWORD type = 0, size = sizeof data - 1;
        LONG err = RegQueryValueExA(privateKey.GetHandle(), name, nullptr, &type, data, &size);
        if (err != ERROR_SUCCESS) {
            std::printf("  %s: not stored (the default applies)\n", name);
        } else if (type == REG_DWORD && size == sizeof(DWORD)) {
            DWORD v = *reinterpret_cast<DWORD*>(data);
            std::printf("  %s = %lu (REG_DWORD)\n", name, v);
        } else if (type == REG_SZ || type == REG_EXPAND_SZ) {
            // A registry string may be stored without its terminator. After a successful query
            // size is at most 1023, so this index stays inside the 1024 bytes.
            data[size] = '\0';
            std::printf("  %s = %s (%s)\n", name, Shown(reinterpret_cast<char*>(data)).c_str(),
                        type == REG_SZ ? "REG_SZ" : "REG_EXPAND_SZ");
        } else {
            std::printf("  %s: stored with type %lu, %lu bytes (the default applies)\n", name, type, size);
        }
    }
}

void PrintSettingsObject(const HostSession& s)
{
    typedef int (*Describe)(char*, int);
    auto describe = reinterpret_cast<Describe>(
        reinterpret_cast<void*>(GetProcAddress(s.plugin.Handle(), "SettingsProbeDescribe")));
    // The export is optional: a plug-in without it gets no section at all, not even a heading.
    if (!describe) return;
    // The first call only asks for the length, taken as not counting the terminator. The second
    // call fills n + 1 bytes, and the resize then drops the terminator from the string.
    int n = describe(nullptr, 0);
    std::string text(static_cast<size_t>(n) + 1, '\0');
    describe(&text[0], n + 1);
    text.resize(static_cast<size_t>(n));
    std::printf("settings object (test build of the plug-in):\n");
    size_t pos = 0;
    // Prints one prefixed line per line of the text. With "a\nb\n" pos moves from 0 to 2 to 4 and
    // the loop ends, so a final line break adds no empty line; a last line without a break ends at
    // text.size().
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::printf("settings object: %s\n", text.substr(pos, end - pos).c_str());
        pos = end + 1;
    }
}
