// DUDERIZ11Check.exe: tells an integrator whether a host folder is ready for a scan. Run from the
// host's folder (the plug-in loads the adaptor ZELOCR.dll from the folder of the running program,
// as it does in the host), it loads the installed plug-in, calls apiInit with the host's keys as
// the host does, and prints what it found: the plug-in and its version, the adaptor, every
// registered engine with its folder and languages, and the descriptor the host would read.
#include "HostContract.h"
#include "SettingsSchema.h"
#include <cstdio>
#include <cstring>

namespace {

const char kDefaultEngineRoot[] = "HKCU\\Software\\Pagenta\\Engines";
const char kDefaultPluginKey[] = "HKCU\\Software\\Pagenta\\Plugins\\DUDERIZ11";
const char kEngineFile[] = "QUEN_OCR32_DLL.dll";

enum ExitStatus { kReady = 0, kNotReady = 1, kUsage = 2 };

class CheckHostContext : public HostContext, public HostMessageService
{
public:
    CheckHostContext() : m_caption("Pagenta"), m_icon(LoadIconA(nullptr, IDI_APPLICATION)) {}
    const CString& GetCaption() const override { return m_caption; }
    HICON GetIcon() const override { return m_icon; }
    HostMessageService* GetMessageService() const override { return const_cast<CheckHostContext*>(this); }
    void GetMessageText(int id, char* buffer, int bufferSize) override
    {
        if (buffer && bufferSize > 0) std::snprintf(buffer, static_cast<size_t>(bufferSize), "host message %d", id);
    }
    void ShowMessage(HWND, int id, const char* text, int, const char* caption, UINT, HICON) override
    {
        std::printf("host message %d asked for: \"%s\": \"%s\"\n", id, caption ? caption : "", text ? text : "");
    }
    CString m_caption;
    HICON m_icon;
};

// A host is a framework application with a main window; the plug-in's dialogs and boxes take it as
// their owner.
class CheckApp : public CWinApp
{
public:
    CheckApp() : CWinApp("DUDERIZ11Check") {}
    CWnd m_mainWnd;
};

CheckApp theCheck;

// Message boxes of this thread (the plug-in's "Load ZELOCR Fail." and the like) are printed and
// closed: nobody may be there to press OK.
HHOOK g_boxHook = nullptr;
int g_boxes = 0;

LRESULT CALLBACK AfterMessage(int code, WPARAM wParam, LPARAM lParam)
{
    const CWPRETSTRUCT* m = reinterpret_cast<const CWPRETSTRUCT*>(lParam);
    char cls[16] = "";
    if (code == HC_ACTION && m->message == WM_INITDIALOG && GetClassNameA(m->hwnd, cls, sizeof cls) &&
        std::strcmp(cls, "#32770") == 0 && GetDlgItem(m->hwnd, 0xFFFF)) {
        char caption[128] = "", text[512] = "";
        GetWindowTextA(m->hwnd, caption, sizeof caption);
        GetDlgItemTextA(m->hwnd, 0xFFFF, text, sizeof text);
        std::printf("message box \"%s\": \"%s\" (closed)\n", caption, text);
        std::fflush(stdout);
        ++g_boxes;
        PostMessageA(m->hwnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    }
    return CallNextHookEx(g_boxHook, code, wParam, lParam);
}

CString ProgramFolder()
{
    char path[MAX_PATH] = "";
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    if (n == 0 || n >= sizeof path) return CString();
    char* slash = std::strrchr(path, '\\');
    if (slash) *slash = '\0';
    return CString(path);
}

bool IsFile(const char* path)
{
    DWORD a = GetFileAttributesA(path);
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

const char* Presence(const char* path) { return IsFile(path) ? "present" : "MISSING"; }

// "HKCU\Software\X" and "HKLM\..." (long names too), opened as the host opens them.
bool OpenKey(const char* text, CRegExt& key, REGSAM access = KEY_READ)
{
    struct Root { const char* name; HKEY key; };
    static const Root roots[] = {
        { "HKCU", HKEY_CURRENT_USER }, { "HKEY_CURRENT_USER", HKEY_CURRENT_USER },
        { "HKLM", HKEY_LOCAL_MACHINE }, { "HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE },
    };
    const char* slash = std::strchr(text, '\\');
    size_t rootLength = slash ? static_cast<size_t>(slash - text) : std::strlen(text);
    for (const Root& r : roots) {
        if (std::strlen(r.name) != rootLength || _strnicmp(text, r.name, rootLength) != 0) continue;
        return key.Open(r.key, slash ? slash + 1 : "", access) == 0;
    }
    return false;
}

// The file's own version resource, "a.b.c.d", or "" when it has none.
CString FileVersion(const char* path)
{
    DWORD ignored = 0;
    DWORD size = GetFileVersionInfoSizeA(path, &ignored);
    if (size == 0 || size > 65536) return CString();
    static BYTE data[65536];
    VS_FIXEDFILEINFO* info = nullptr;
    UINT infoSize = 0;
    if (!GetFileVersionInfoA(path, 0, size, data) ||
        !VerQueryValueA(data, "\\", reinterpret_cast<void**>(&info), &infoSize) || infoSize < sizeof *info)
        return CString();
    char text[64];
    std::snprintf(text, sizeof text, "%lu.%lu.%lu.%lu", info->dwFileVersionMS >> 16, info->dwFileVersionMS & 0xFFFF,
                  info->dwFileVersionLS >> 16, info->dwFileVersionLS & 0xFFFF);
    return CString(text);
}

// Every engine key the plug-in walks (DUDERIZ11 1, 2, ... up to the first one missing or without
// Exe RegPath), with its folder, its engine file and its languages; the number of usable ones.
int PrintEngines(const char* rootText)
{
    CRegExt root;
    if (!OpenKey(rootText, root)) {
        std::printf("engine root %s: MISSING (an engine's installer registers \"DUDERIZ11 1\" below it)\n", rootText);
        return 0;
    }
    int usable = 0;
    for (int n = 1;; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "DUDERIZ11 %d", n);
        CRegExt key;
        if (!key.OpenReadOnly(name, root)) {
            if (n == 1) std::printf("engine key %s\\%s: MISSING\n", rootText, name);
            break;
        }
        char folder[500] = "";
        if (!key.GetString(folder, "Exe RegPath", sizeof folder)) {
            std::printf("engine key %s\\%s: no \"Exe RegPath\" string (the plug-in stops here)\n", rootText, name);
            break;
        }
        CString file = CString(folder) + "\\" + kEngineFile;
        bool present = IsFile(file);
        usable += present ? 1 : 0;
        std::printf("engine %d: %s\\%s, Exe RegPath = %s, %s %s\n", n, rootText, name, folder, kEngineFile,
                    present ? "present" : "MISSING");
        CRegExt languages;
        if (!languages.OpenReadOnly("Language", key)) {
            std::printf("  languages: no \"Language\" subkey (the dialog lists none)\n");
            continue;
        }
        int listed = 0;
        for (int i = 1;; ++i) {
            char value[16], text[300] = "";
            std::snprintf(value, sizeof value, "%d", i);
            if (!languages.GetString(text, value, sizeof text)) break;
            std::printf("  language %d: %s\n", i, text);
            ++listed;
        }
        if (!listed) std::printf("  languages: none listed (values \"1\", \"2\", ... as \"name,code\")\n");
    }
    return usable;
}

void PrintDescriptor(const OcrDescriptor& d)
{
    std::printf("descriptor resolutions:");
    for (INT_PTR i = 0; i < d.resolutions.GetSize(); ++i) std::printf(" %lu", d.resolutions.GetAt(i));
    std::printf("\ndescriptor name: \"");
    for (const char* p = d.name; *p; ++p) {
        if (*p == '\n') std::printf("\\n");
        else if (*p != '\r') std::printf("%c", *p);
    }
    std::printf("\"\ndescriptor flags: 0x%lX\n", d.flags);
    std::printf("descriptor options: %d %d %d %d %d %d\n", d.option1, d.option2, d.option3, d.option4, d.option5,
                d.option6);
    std::printf("descriptor pagesPerDocument: %d\ndescriptor pdfA: %d\n", d.pagesPerDocument, d.pdfA);
}

struct Options
{
    const char* engineRoot = kDefaultEngineRoot;
    const char* pluginKey = kDefaultPluginKey;
    const char* plugin = nullptr;
};

void PrintHelp()
{
    std::printf("DUDERIZ11Check: is this host folder ready to scan with the DUDERIZ11 plug-in?\n\n"
                "Usage: DUDERIZ11Check.exe [--engine-root KEY] [--plugin-key KEY] [--plugin PATH]\n"
                "  --engine-root KEY  where engines are registered (default %s)\n"
                "  --plugin-key KEY   the plug-in's key, settings in its Private subkey (default %s)\n"
                "  --plugin PATH      the plug-in to load (default: the key's Path value, else DUDERIZ.dll here)\n"
                "Run it from the host's folder: the plug-in loads the adaptor ZELOCR.dll beside the program.\n"
                "Exit status: 0 ready (apiInit returned 1), 1 not ready, 2 usage.\n",
                kDefaultEngineRoot, kDefaultPluginKey);
}

int Check(const Options& o)
{
    CString here = ProgramFolder();
    CString host = here + "\\Pagenta.exe";
    std::printf("host folder: %s (Pagenta.exe %s)\n", here.GetString(), Presence(host));

    CRegExt pluginKey;
    // The plug-in makes its Private subkey when it is missing, as in the host.
    bool haveKey = OpenKey(o.pluginKey, pluginKey, KEY_ALL_ACCESS);
    char stored[MAX_PATH] = "", version[64] = "";
    if (haveKey) {
        pluginKey.GetString(stored, "Path", sizeof stored);
        pluginKey.GetString(version, "Version", sizeof version);
        std::printf("plug-in key: %s, Path = %s, Version = %s\n", o.pluginKey, stored[0] ? stored : "(none)",
                    version[0] ? version : "(none)");
    } else {
        std::printf("plug-in key: %s MISSING (the installer writes it)\n", o.pluginKey);
    }
    CString plugin = o.plugin ? CString(o.plugin) : stored[0] ? CString(stored) : here + "\\DUDERIZ.dll";
    CString fileVersion = FileVersion(plugin);
    std::printf("plug-in: %s, %s, file version %s\n", plugin.GetString(), Presence(plugin),
                fileVersion.IsEmpty() ? "(none)" : fileVersion.GetString());
    CString pluginFolder = plugin;
    int slash = pluginFolder.ReverseFind('\\');
    if (slash >= 0) pluginFolder = pluginFolder.Left(slash);
    std::printf("resource module: %s\\DudeRiz11Res.dll %s\n", pluginFolder.GetString(),
                Presence(pluginFolder + "\\DudeRiz11Res.dll"));
    std::printf("adaptor: %s\\ZELOCR.dll %s\n", here.GetString(), Presence(here + "\\ZELOCR.dll"));
    int engines = PrintEngines(o.engineRoot);
    std::fflush(stdout);

    if (!haveKey) {
        std::printf("not ready: no plug-in key\n");
        return kNotReady;
    }
    HMODULE module = LoadLibraryA(plugin);
    if (!module) {
        std::printf("not ready: cannot load %s (error %lu: a DLL it imports may be missing, e.g. msvcr90.dll, "
                    "Framework.dll or TavoCommonLib.dll beside the host)\n",
                    plugin.GetString(), GetLastError());
        return kNotReady;
    }
    auto entry = reinterpret_cast<PFN_OcrInterfaceEntry>(
        reinterpret_cast<void*>(GetProcAddress(module, "OcrInterfaceEntry")));
    OcrTableSlot* table = entry ? entry() : nullptr;
    if (!table) {
        std::printf("not ready: %s has no table (OcrInterfaceEntry)\n", plugin.GetString());
        FreeLibrary(module);
        return kNotReady;
    }
    CRegExt engineRoot;
    OpenKey(o.engineRoot, engineRoot);
    CheckHostContext context;
    OcrDescriptor* descriptor = nullptr;
    int r = reinterpret_cast<PFN_apiInit>(table[kSlotInit])(&descriptor, engineRoot, pluginKey, &context);
    std::printf("apiInit -> %d\n", r);
    if (descriptor) PrintDescriptor(*descriptor);
    if (r == 1) {
        char extension[64] = "";
        reinterpret_cast<PFN_apiGetExtension>(table[kSlotGetExtension])(extension);
        extension[sizeof extension - 1] = '\0';
        std::printf("output extension: %s\n", extension);
    }
    FreeLibrary(module);
    if (r != 1) {
        std::printf("not ready: the plug-in found no engine that starts (%d engine file(s) found)\n", engines);
        return kNotReady;
    }
    if (g_boxes) {
        std::printf("not ready: the plug-in reported %d message box(es) above\n", g_boxes);
        return kNotReady;
    }
    std::printf("ready: the host can scan with this plug-in and engine\n");
    return kReady;
}

} // namespace

int main(int argc, char** argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        bool valued = !std::strcmp(a, "--engine-root") || !std::strcmp(a, "--plugin-key") || !std::strcmp(a, "--plugin");
        if (!std::strcmp(a, "--help") || !std::strcmp(a, "/?")) {
            PrintHelp();
            return kReady;
        }
        if (!valued || i + 1 == argc) {
            std::fprintf(stderr, "DUDERIZ11Check: %s %s (see --help)\n", valued ? "no value for" : "unknown argument", a);
            return kUsage;
        }
        const char* v = argv[++i];
        if (!std::strcmp(a, "--engine-root")) o.engineRoot = v;
        else if (!std::strcmp(a, "--plugin-key")) o.pluginKey = v;
        else o.plugin = v;
    }
    AfxWinInit(GetModuleHandleA(nullptr));
    theCheck.m_pMainWnd = &theCheck.m_mainWnd;
    theCheck.m_mainWnd.CreateEx(0, "DUDERIZ11Check", WS_OVERLAPPEDWINDOW, 0, 0, 320, 200, nullptr, nullptr);
    g_boxHook = SetWindowsHookExA(WH_CALLWNDPROCRET, AfterMessage, nullptr, GetCurrentThreadId());
    int rc = Check(o);
    std::fflush(stdout);
    if (g_boxHook) UnhookWindowsHookEx(g_boxHook);
    theCheck.m_mainWnd.DestroyWindow();
    theCheck.m_pMainWnd = nullptr;
    return rc;
}
