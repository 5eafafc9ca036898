// PagentaMs.exe: the host stand-in of the MSVC-ABI build, built like a Visual C++ host against the
// framework layer and the common library of that build, with no C++ library. It loads the plug-in
// and calls its table as the scanning host does: by-value key and string objects go on the stack,
// copied by the caller and destroyed by the plug-in. Installed as Pagenta.exe, it is the host that
// the live log knows by name.
#include "HostContract.h"
#include "Guard.h"
#include "SettingsSchema.h"
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Drives a plug-in library from the command line and prints what goes in and what comes back. The
// main function reads options up to the command's name, starts the framework, loads the library,
// fetches its function table and hands both, inside a Session, to the matching row of kCommands.
// The four command functions share one path: OpenKeys turns the arguments into registry keys, Init
// passes these and the context to the plug-in, and further table calls follow. Init has to come
// before those other calls, and the Session has to outlive them, since it holds the library and
// the context. What a command function returns becomes the process's exit code.
const char kDefaultEngineRoot[] = "HKCU\\Software\\Pagenta\\Engines";
const char kDefaultPluginKey[] = "HKCU\\Software\\Pagenta\\Plugins\\DUDERIZ11";
const char kEngineKeyName[] = "DUDERIZ11 1";

// The host's context: caption, icon and a message service that prints what it is asked and, with
// --show-messages, shows real message boxes.
class MsHostContext : public HostContext, public HostMessageService
{
public:
    // LoadIconA with a null module gives a shared system icon, which must not be destroyed, so the
    // class needs no destructor for it.
    MsHostContext() : m_caption("Pagenta"), m_icon(LoadIconA(nullptr, IDI_APPLICATION)), m_showBoxes(false) {}
    const CString& GetCaption() const override { return m_caption; }
    HICON GetIcon() const override { return m_icon; }
    // The context is its own message service. The cast is needed because the interface asks a
    // const method for a non-const pointer.
    HostMessageService* GetMessageService() const override { return const_cast<MsHostContext*>(this); }
    void GetMessageText(int id, char* buffer, int bufferSize) override
    {
        std::printf("host text request %d\n", id);
        // snprintf cuts a long text to the buffer and still ends it with a null, so a size of 5
        // gives "host".
        if (buffer && bufferSize > 0) std::snprintf(buffer, static_cast<size_t>(bufferSize), "host message %d", id);
    }
    void ShowMessage(HWND owner, int id, const char* text, int, const char* caption, UINT style, HICON icon) override
    {
        // Comparing handles shows whether the plug-in passed back the icon it got from GetIcon.
        // Null strings are printed as empty ones.
        std::printf("host message %d: style=0x%X owner=%s icon=%s caption=\"%s\" text=\"%s\"\n", id, style,
                    owner ? "main window" : "none", icon == m_icon ? "host" : "other", caption ? caption : "",
                    text ? text : "");
        // The line has to be out before the box opens: MessageBoxA blocks until it is answered,
        // and redirected output would otherwise sit in the buffer.
        std::fflush(stdout);
        if (m_showBoxes) MessageBoxA(owner, text, caption, style);
    }

    CString m_caption;
    HICON m_icon;
    bool m_showBoxes;
};

// Gives the framework an application object with a main window. No message loop of its own is run;
// main calls InitInstance and ExitInstance directly around the command.
class MsHostApp : public CWinApp
{
public:
    MsHostApp() : CWinApp("Pagenta") {}
    BOOL InitInstance() override
    {
        m_pMainWnd = &m_mainWnd;
        return m_mainWnd.CreateEx(0, "Pagenta", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 480, 320, nullptr,
                                  nullptr);
    }
    int ExitInstance() override
    {
        m_mainWnd.DestroyWindow();
        m_pMainWnd = nullptr;
        return 0;
    }
    CWnd m_mainWnd;
};

MsHostApp theHost;

// The command line after the command's name.
struct Arguments
{
    // Counts the words after the command's name, so it can be 0. The values point into argv and
    // are not owned.
    int count;
    char** values;

    const char* Value(const char* name) const
    {
        // Stopping one short of the end means an option given as the last word has no value and
        // yields null. With "--path", "a.pdf" the count is 2, i = 0 matches and "a.pdf" is
        // returned. The first match wins.
        for (int i = 0; i + 1 < count; ++i)
            if (std::strcmp(values[i], name) == 0) return values[i + 1];
        return nullptr;
    }
    bool Flag(const char* name) const
    {
        for (int i = 0; i < count; ++i)
            if (std::strcmp(values[i], name) == 0) return true;
        return false;
    }
    const char* ValueOr(const char* name, const char* fallback) const
    {
        const char* v = Value(name);
        return v ? v : fallback;
    }
};

// Gives the folder of the running program without a trailing backslash: "C:\App\Pagenta.exe"
// becomes "C:\App". The string is empty when the path cannot be had.
CString ProgramFolder()
{
    char path[MAX_PATH] = "";
    DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
    // A path too long for the buffer is reported by a return value equal to the buffer's size, so
    // that case is refused along with 0 rather than using a cut path.
    if (n == 0 || n >= sizeof path) return CString();
    char* slash = std::strrchr(path, '\\');
    if (slash) *slash = '\0';
    return CString(path);
}

CString FullPath(const char* path)
{
    char full[MAX_PATH] = "";
    // When the buffer is too small the return value is the size needed, which fails the test
    // below; the path is then returned as given. The file need not exist.
    DWORD n = GetFullPathNameA(path, sizeof full, full, nullptr);
    return n > 0 && n < sizeof full ? CString(full) : CString(path);
}

// "HKCU\Software\X" and the like; create opens the key for writing and makes it when missing.
bool OpenKeyArgument(const char* text, bool create, CRegExt& key)
{
    struct Root { const char* name; HKEY key; };
    static const Root roots[] = {
        { "HKCU", HKEY_CURRENT_USER }, { "HKEY_CURRENT_USER", HKEY_CURRENT_USER },
        { "HKLM", HKEY_LOCAL_MACHINE }, { "HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE },
    };
    CString all(text);
    // Splits at the first backslash: "HKCU\Software\X" has it at 4, giving the root "HKCU" and the
    // subkey "Software\X". Without a backslash the subkey is empty, which means the root key
    // itself.
    int slash = all.Find('\\');
    CString rootName = slash < 0 ? all : all.Left(slash);
    CString sub = slash < 0 ? CString() : all.Mid(slash + 1);
    for (const Root& r : roots) {
        if (rootName.CompareNoCase(r.name) != 0) continue;
        if (!create) return key.Open(r.key, sub, KEY_READ) == 0;
        RegKeyGuard made;
        // RegCreateKeyExA opens a key that exists and makes missing parents on the way, so
        // repeating the call does no harm. Its handle stays with the guard; the caller's object
        // gets a handle of its own from the second open.
        if (RegCreateKeyExA(r.key, sub, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, made.Receive(), nullptr) != ERROR_SUCCESS)
            return false;
        return key.Open(r.key, sub, KEY_ALL_ACCESS) == 0;
    }
    return false;
}

bool RegisterEngineKey(const char* command, const char* engineRoot, const char* folder)
{
    CRegExt root, engineKey;
    // The order matters: the engine key is created below root, so root must be open first, and a
    // failure there skips the creation.
    if (!OpenKeyArgument(engineRoot, true, root) || !engineKey.CreateKey(kEngineKeyName, root, KEY_ALL_ACCESS)) {
        std::fprintf(stderr, "%s: cannot create the engine key below %s\n", command, engineRoot);
        return false;
    }
    // Stored as a full path, so the value does not depend on the folder the host was started from.
    CString full = FullPath(folder);
    bool ok = engineKey.SetString(full, "Exe RegPath") != 0;
    std::printf("engine registered: %s\\%s, Exe RegPath = %s\n", engineRoot, kEngineKeyName, full.GetString());
    return ok;
}

// A text with its line breaks shown as \n.
CString Shown(const char* text)
{
    CString out("\"");
    // A null text is shown as an empty pair of quotes. Other control characters, the carriage
    // return among them, pass through unchanged.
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
    std::printf("descriptor name: %s\n", Shown(d.name).GetString());
    std::printf("descriptor flags: 0x%lX\n", d.flags);
    std::printf("descriptor options: %d %d %d %d %d %d\n", d.option1, d.option2, d.option3, d.option4, d.option5,
                d.option6);
    std::printf("descriptor pagesPerDocument: %d\n", d.pagesPerDocument);
    std::printf("descriptor pdfA: %d\n", d.pdfA);
}

// The values below "Private" as stored; a missing one means the plug-in took its default.
void PrintStoredSettings(CRegExt& pluginKey, const char* keyText)
{
    std::printf("stored settings (%s\\%s):\n", keyText, kPrivateKeyName);
    CRegExt privateKey;
    if (!privateKey.OpenReadOnly(kPrivateKeyName, pluginKey)) {
        std::printf("  (no Private key)\n");
        return;
    }
    // Walks the schema instead of the key, so the listing has a fixed order and shows missing
    // values too; a stored value the schema does not know is not listed.
    for (const SettingValue* value : settings_schema::kAll) {
        BYTE data[1024];
        // One byte is held back for a terminator: the query may fill at most 1023 of the 1024
        // bytes.
        DWORD type = 0, size = sizeof data - 1;
        if (RegQueryValueExA(privateKey.GetHandle(), value->name, nullptr, &type, data, &size) != ERROR_SUCCESS) {
            std::printf("  %s: not stored (the default applies)\n", value->name);
        } else if (type == REG_DWORD && size == sizeof(DWORD)) {
            DWORD v;
            std::memcpy(&v, data, sizeof v);
            std::printf("  %s = %lu (REG_DWORD)\n", value->name, v);
        } else if (type == REG_SZ || type == REG_EXPAND_SZ) {
            // A registry string may be stored without its null. Since size is at most 1023, this
            // write stays inside the buffer.
            data[size] = '\0';
            std::printf("  %s = %s (%s)\n", value->name, Shown(reinterpret_cast<char*>(data)).GetString(),
                        type == REG_SZ ? "REG_SZ" : "REG_EXPAND_SZ");
        } else {
            std::printf("  %s: stored with type %lu, %lu bytes (the default applies)\n", value->name, type, size);
        }
    }
}

// The plug-in library and its table.
struct Plugin
{
    // Owned: the destructor frees the library, after which the table and the functions it names
    // must not be used.
    HMODULE module = nullptr;
    OcrTableSlot* table = nullptr;
    // The cast checks nothing. The caller must pair the index with the right function type, and
    // the table must be set; main runs no command without one.
    template <class F> F Slot(int index) const { return reinterpret_cast<F>(table[index]); }
    ~Plugin()
    {
        if (module) FreeLibrary(module);
    }
};

struct Session
{
    // Declared first, so destroyed last: the context goes away while the library is still loaded.
    Plugin plugin;
    MsHostContext context;
};

struct Keys
{
    CRegExt engineRoot;
    CRegExt pluginKey;
    CString rootText;
    CString pluginText;
};

// The keys of every command that initialises the plug-in; 0 when they are ready.
int OpenKeys(const char* command, const Arguments& a, Keys& k)
{
    k.rootText = a.ValueOr("--engine-root", kDefaultEngineRoot);
    k.pluginText = a.ValueOr("--plugin-key", kDefaultPluginKey);
    if (a.Flag("--register-engine")) {
        CString folder = a.Value("--engine-folder") ? CString(a.Value("--engine-folder")) : ProgramFolder();
        // Registration comes before the opens below, so a root it has just created is found by
        // them.
        if (!RegisterEngineKey(command, k.rootText, folder)) return 1;
    }
    // A missing engine root is reported but is no failure: the plug-in is still called, with an
    // unopened key, and its answer decides. The plug-in's own key, in contrast, is created when
    // missing.
    if (!OpenKeyArgument(k.rootText, false, k.engineRoot)) std::printf("engine root %s does not exist\n", k.rootText.GetString());
    if (!OpenKeyArgument(k.pluginText, true, k.pluginKey)) {
        std::fprintf(stderr, "%s: cannot open %s\n", command, k.pluginText.GetString());
        return 2;
    }
    return 0;
}

int Init(Session& s, Keys& k, OcrDescriptor*& descriptor)
{
    // Cleared first, so callers can tell by null that the plug-in set no descriptor.
    descriptor = nullptr;
    int r = s.plugin.Slot<PFN_apiInit>(kSlotInit)(&descriptor, k.engineRoot, k.pluginKey, &s.context);
    std::printf("apiInit -> %d\n", r);
    // Flushed so that this line is seen even if a later call into the plug-in blocks or ends the
    // process.
    std::fflush(stdout);
    return r;
}

CString Extension(Session& s, int* result = nullptr)
{
    char extension[64] = "";
    int r = s.plugin.Slot<PFN_apiGetExtension>(kSlotGetExtension)(extension);
    if (result) *result = r;
    // The call takes only the buffer, so the last byte is set afterwards; the string read from it
    // ends after 63 characters at the latest.
    extension[sizeof extension - 1] = '\0';
    return CString(extension);
}

void PrintExtension(Session& s)
{
    int r = 0;
    CString extension = Extension(s, &r);
    std::printf("apiGetExtension -> %d \"%s\"\n", r, extension.GetString());
}

int RunInit(Session& s, const Arguments& a)
{
    Keys k;
    if (int rc = OpenKeys("init", a, k)) return rc;
    OcrDescriptor* descriptor = nullptr;
    int r = Init(s, k, descriptor);
    if (descriptor) PrintDescriptor(*descriptor);
    else std::printf("descriptor: not set\n");
    // The extension is asked for after a nonzero result only, while the stored settings are
    // printed in either case. The exit code is 0 for a result of exactly 1.
    if (r) PrintExtension(s);
    PrintStoredSettings(k.pluginKey, k.pluginText);
    return r == 1 ? 0 : 1;
}

// Lists each document's output file; false when one is missing.
bool ListOutputs(Session& s, const CStringArray& outputs)
{
    CString extension = Extension(s);
    bool all = true;
    for (INT_PTR i = 0; i < outputs.GetSize(); ++i) {
        // The bases end in a dot, so "C:\out\scan." and "pdf" give "C:\out\scan.pdf". The loop
        // goes on after a missing file, so one run names them all.
        CString file = outputs[i] + extension;
        WIN32_FILE_ATTRIBUTE_DATA data;
        // A folder with the expected name does not count as an output.
        if (GetFileAttributesExA(file, GetFileExInfoStandard, &data) && !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            std::printf("output %s (%lu bytes)\n", file.GetString(), data.nFileSizeLow);
        } else {
            std::printf("output %s missing\n", file.GetString());
            std::fprintf(stderr, "ocr: document %d has no output file %s\n", static_cast<int>(i + 1), file.GetString());
            all = false;
        }
    }
    return all;
}

int RunOcr(Session& s, const Arguments& a)
{
    CStringArray images, outputs;
    // Parsed here instead of with Value, because --out may be repeated and images are bare words.
    // Options with values are recognised so that a value is not taken for an image; OpenKeys reads
    // those values later from the same arguments. For "a.tif --out scan", word 0 is the image and
    // word 1 takes word 2 as its base.
    for (int i = 0; i < a.count; ++i) {
        const char* arg = a.values[i];
        bool valued = !std::strcmp(arg, "--engine-root") || !std::strcmp(arg, "--plugin-key") ||
                      !std::strcmp(arg, "--engine-folder") || !std::strcmp(arg, "--out");
        if (valued && i + 1 == a.count) {
            std::fprintf(stderr, "ocr: %s needs a value\n", arg);
            return 2;
        }
        if (!std::strcmp(arg, "--out")) {
            // The host hands the path up to and including the dot before the extension.
            CString base = FullPath(a.values[++i]);
            // The empty test must come first, as the index would otherwise be -1. "C:\out\scan"
            // gets its dot here; a base already ending in one stays as it is.
            if (base.IsEmpty() || base[base.GetLength() - 1] != '.') base += '.';
            outputs.Add(base);
        } else if (valued) {
            ++i;
        } else if (!std::strcmp(arg, "--register-engine")) {
        } else if (!std::strncmp(arg, "--", 2)) {
            std::fprintf(stderr, "ocr: unknown option %s\n", arg);
            return 2;
        } else {
            images.Add(FullPath(arg));
        }
    }
    Keys k;
    if (int rc = OpenKeys("ocr", a, k)) return rc;
    OcrDescriptor* descriptor = nullptr;
    if (!Init(s, k, descriptor)) {
        std::fprintf(stderr, "ocr: no engine ready below %s (see --register-engine)\n", k.rootText.GetString());
        return 1;
    }
    if (descriptor) {
        // A copy, so trimming leaves the plug-in's descriptor untouched. A name ending in "\r\n"
        // loses one character in each of two rounds, which keeps the summary on one line.
        CString summary = descriptor->name;
        while (!summary.IsEmpty() && (summary[summary.GetLength() - 1] == '\n' || summary[summary.GetLength() - 1] == '\r'))
            summary = summary.Left(summary.GetLength() - 1);
        std::printf("settings: \"%s\", pages per document %d\n", summary.GetString(), descriptor->pagesPerDocument);
    }
    std::printf("scan: %d page(s), %d document(s)\n", static_cast<int>(images.GetCount()), static_cast<int>(outputs.GetCount()));
    std::fflush(stdout);
    try {
        int r = s.plugin.Slot<PFN_apiOcr>(kSlotOcr)(&images, &outputs);
        std::printf("apiOcr -> %d\n", r);
    } catch (CException* e) {
        char text[256] = "";
        e->GetErrorMessage(text, sizeof text);
        // Framework exceptions are thrown by pointer and released with their own Delete, after the
        // message has been read.
        e->Delete();
        std::printf("apiOcr failed: %s\n", text);
        return 1;
    }
    // The exit code rests on the files found; apiOcr's result is just printed.
    return ListOutputs(s, outputs) ? 0 : 1;
}

// Presses OK (or Cancel) in the first dialog this process shows, once it is there.
struct DialogPress
{
    DWORD process;
    // 0 means that no button is pressed.
    UINT command;
    DWORD waitMs;
};

// Callback for EnumWindows: it stops at the first visible window of this process with the system's
// dialog class, "#32770", by returning FALSE. Without a match the caller's handle stays null.
BOOL CALLBACK FindProcessDialog(HWND window, LPARAM found)
{
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    char className[16] = "";
    GetClassNameA(window, className, sizeof className);
    if (process != GetCurrentProcessId() || std::strcmp(className, "#32770") != 0 || !IsWindowVisible(window))
        return TRUE;
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
}

// Runs on a thread of its own because the configuration call does not return while its dialog is
// open. The parameter belongs to RunConfig, which waits for this thread before its local goes out
// of scope.
DWORD WINAPI PressWhenShown(void* parameter)
{
    const DialogPress* press = static_cast<const DialogPress*>(parameter);
    // Looks ten times a second: 60000 ms in steps of 100 gives at most 600 tries, then the thread
    // gives up with 1.
    for (DWORD waited = 0; waited < press->waitMs; waited += 100) {
        HWND dialog = nullptr;
        EnumWindows(FindProcessDialog, reinterpret_cast<LPARAM>(&dialog));
        if (dialog) {
            char title[128] = "";
            GetWindowTextA(dialog, title, sizeof title);
            std::printf("dialog \"%s\" shown; pressing %s\n", title, press->command == IDOK ? "OK" : "Cancel");
            std::fflush(stdout);
            // Posted, not sent, so this thread does not wait while the dialog handles the click in
            // its own message loop.
            PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(press->command, BN_CLICKED), 0);
            return 0;
        }
        Sleep(100);
    }
    return 1;
}

int RunConfig(Session& s, const Arguments& a)
{
    Keys k;
    if (int rc = OpenKeys("config", a, k)) return rc;
    OcrDescriptor* descriptor = nullptr;
    if (!Init(s, k, descriptor)) {
        std::fprintf(stderr, "config: no engine ready below %s (see --register-engine)\n", k.rootText.GetString());
        return 1;
    }
    DialogPress press = { GetCurrentProcessId(), 0, 60000 };
    // With both options given, Cancel wins, being set last.
    if (a.Flag("--press-ok")) press.command = IDOK;
    if (a.Flag("--press-cancel")) press.command = IDCANCEL;
    HandleGuard presser;
    // Must start before apiConfig is called, since that call blocks until the dialog is closed.
    if (press.command) presser.Reset(CreateThread(nullptr, 0, PressWhenShown, &press, 0, nullptr));
    int r = s.plugin.Slot<PFN_apiInt>(kSlotConfig)();
    std::printf("apiConfig -> %d\n", r);
    // Keeps press alive for the thread. If no dialog came up, this waits out the rest of the
    // minute.
    if (presser) WaitForSingleObject(presser.Get(), INFINITE);
    // Read through the pointer from Init, so changes the dialog made to that descriptor in place
    // show here.
    if (descriptor) PrintDescriptor(*descriptor);
    PrintExtension(s);
    PrintStoredSettings(k.pluginKey, k.pluginText);
    return 0;
}

int RunOpen(Session& s, const Arguments& a)
{
    const char* path = a.Value("--path");
    // Checked before the keys are opened, so a call without a path leaves the registry alone.
    if (!path) {
        std::fprintf(stderr, "open: needs --path FILE\n");
        return 2;
    }
    Keys k;
    if (int rc = OpenKeys("open", a, k)) return rc;
    OcrDescriptor* descriptor = nullptr;
    if (!Init(s, k, descriptor)) return 1;
    CString file = FullPath(path);
    int r = s.plugin.Slot<PFN_apiOpenResult>(kSlotOpenResult)(file, a.Flag("--no-open") ? FALSE : TRUE);
    std::printf("apiOpenResult(\"%s\") -> %d\n", file.GetString(), r);
    return r == 1 ? 0 : 1;
}

struct Command
{
    const char* name;
    const char* usage;
    int (*run)(Session&, const Arguments&);
};

// Both the lookup in main and the help text walk this table, so a new command needs just a row and
// its function.
const Command kCommands[] = {
    { "init", "[KEYS]: apiInit, then the descriptor, the format's extension and the stored settings", RunInit },
    { "ocr", "IMAGE... --out BASE [--out BASE...] [KEYS]: a scan with the stored settings (apiInit, apiOcr)", RunOcr },
    { "config", "[KEYS] [--press-ok|--press-cancel]: the configuration dialog (apiConfig), then what was stored",
      RunConfig },
    { "open", "--path FILE [--no-open] [KEYS]: apiInit, then apiOpenResult with FILE", RunOpen },
};

void PrintHelp()
{
    std::printf("PagentaMs: the scanning host stand-in of the MSVC-ABI build.\n\n"
                "Usage: PagentaMs.exe [--plugin PATH] [--show] COMMAND [ARGS]\n"
                "KEYS: [--engine-root KEY] [--plugin-key KEY] [--register-engine [--engine-folder DIR]]\n"
                "      (default %s and %s)\n\nCommands:\n",
                kDefaultEngineRoot, kDefaultPluginKey);
    for (const Command& c : kCommands) std::printf("  %s %s\n", c.name, c.usage);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || !std::strcmp(argv[1], "--help")) {
        PrintHelp();
        return argc < 2 ? 2 : 0;
    }
    const char* pluginPath = nullptr;
    bool show = false;
    int i = 1;
    // Options before the command belong to the host, later ones to the command. The loop ends at
    // the first word without "--". A --plugin with nothing after it falls through to the unknown
    // option message.
    for (; i < argc && !std::strncmp(argv[i], "--", 2); ++i) {
        if (!std::strcmp(argv[i], "--plugin") && i + 1 < argc) pluginPath = argv[++i];
        else if (!std::strcmp(argv[i], "--show")) show = true;
        else {
            std::fprintf(stderr, "unknown option %s (see --help)\n", argv[i]);
            return 2;
        }
    }
    if (i == argc) {
        PrintHelp();
        return 2;
    }
    const Command* command = nullptr;
    for (const Command& c : kCommands)
        if (!std::strcmp(argv[i], c.name)) command = &c;
    if (!command) {
        std::fprintf(stderr, "unknown command %s (see --help)\n", argv[i]);
        return 2;
    }
    // For "PagentaMs.exe --show init --register-engine", argc is 4 and i stops at 2, so the count
    // is 1 and the values start at argv[3].
    Arguments args = { argc - i - 1, argv + i + 1 };

    AfxWinInit(GetModuleHandleA(nullptr));
    if (!theHost.InitInstance()) {
        std::fprintf(stderr, "cannot create the main window\n");
        return 1;
    }
    if (show) theHost.m_mainWnd.ShowWindow(SW_SHOWNORMAL);
    // Stays 1 when the library does not load or gives no table.
    int rc = 1;
    {
        // The block ends the session, and with it unloads the plug-in, before ExitInstance
        // destroys the main window.
        Session session;
        session.context.m_showBoxes = args.Flag("--show-messages");
        CString file = pluginPath ? CString(pluginPath) : ProgramFolder() + "\\DUDERIZ.dll";
        session.plugin.module = LoadLibraryA(file);
        if (!session.plugin.module) {
            std::fprintf(stderr, "cannot load the plug-in %s (error %lu)\n", file.GetString(), GetLastError());
        } else {
            // The step through void* avoids compiler warnings about casting between unlike
            // function types. A missing export gives null, which is handled below like a missing
            // table.
            auto entry = reinterpret_cast<PFN_OcrInterfaceEntry>(
                reinterpret_cast<void*>(GetProcAddress(session.plugin.module, "OcrInterfaceEntry")));
            session.plugin.table = entry ? entry() : nullptr;
            if (session.plugin.table) rc = command->run(session, args);
            else std::fprintf(stderr, "%s: no table from OcrInterfaceEntry\n", file.GetString());
        }
        std::fflush(stdout);
    }
    theHost.ExitInstance();
    return rc;
}
