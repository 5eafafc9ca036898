// The scan: page images in, one output base per document, converted by the plug-in (apiInit, then
// apiOcr) with the settings stored below the plug-in key.
#include "Host.h"
#include "PdfA.h"
#include <cstdlib>
#include <shellapi.h>

namespace {

// The initial values are the defaults, and ParseArguments overwrites just those that are named.
// Both lists keep the order of the command line, which is the order apiOcr receives.
struct OcrArguments
{
    std::string engineRoot = kDefaultEngineRoot;
    std::string pluginKey = kDefaultPluginKey;
    bool registerEngine = false;
    std::string engineFolder = ProgramFolder();
    std::vector<std::string> images;
    std::vector<std::string> outputs;
};

// The command's arguments as the caller gave them, before the system turned them into the ANSI
// code page; empty when they cannot be had.
std::vector<std::wstring> WideArguments(size_t count)
{
    std::vector<std::wstring> wide;
    int n = 0;
    LPWSTR* all = CommandLineToArgvW(GetCommandLineW(), &n);
    if (!all) return wide;
    for (int i = 0; i < n; ++i) wide.push_back(all[i]);
    LocalFree(all);
    // Parsed otherwise than the runtime's arguments: which is which cannot be told.
    if (n != __argc || wide.size() < count) return {};
    return std::vector<std::wstring>(wide.end() - static_cast<std::ptrdiff_t>(count), wide.end());
}

std::string Utf8(const std::wstring& w)
{
    int n = WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1) return std::string();
    std::string s(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.c_str(), -1, &s[0], n, nullptr, nullptr);
    s.resize(static_cast<size_t>(n - 1));
    return s;
}

// This host names files in the ANSI code page, as the real one does: a name with a letter that
// the code page lacks would reach the plug-in with "?" in its place and fail as a missing file.
bool FitsCodePage(const std::wstring& name)
{
    if (name.empty()) return true;
    BOOL lost = FALSE;
    int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, name.c_str(), -1, nullptr, 0, nullptr, &lost);
    return n > 0 && !lost;
}

bool ParseArguments(const std::vector<std::string>& args, OcrArguments& a)
{
    const std::vector<std::wstring> wide = WideArguments(args.size());
    bool namesFit = true;
    auto checkName = [&](size_t i, const char* what) {
        if (wide.empty() || FitsCodePage(wide[i])) return;
        std::fprintf(stderr,
                     "ocr: %s \"%s\": this name cannot be held in the ANSI code page %u, in which this host "
                     "names files; rename it, or use a system whose code page holds it (scripts/scan.sh hands "
                     "such names under names of its own)\n",
                     what, Utf8(wide[i]).c_str(), GetACP());
        namesFit = false;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        bool valued = arg == "--engine-root" || arg == "--plugin-key" || arg == "--engine-folder" || arg == "--out";
        if (valued && i + 1 == args.size()) {
            std::fprintf(stderr, "ocr: %s needs a value\n", arg.c_str());
            return false;
        }
        if (arg == "--engine-root") a.engineRoot = args[++i];
        else if (arg == "--plugin-key") a.pluginKey = args[++i];
        else if (arg == "--engine-folder") a.engineFolder = args[++i];
        else if (arg == "--register-engine") a.registerEngine = true;
        else if (arg == "--out") {
            checkName(i + 1, "output");
            // The host hands the path up to and including the dot before the extension.
            std::string base = FullPath(args[++i]);
            if (base.empty() || base.back() != '.') base += '.';
            a.outputs.push_back(base);
        } else if (arg.compare(0, 2, "--") == 0) {
            std::fprintf(stderr, "ocr: unknown option %s\n", arg.c_str());
            return false;
        } else {
            checkName(i, "page");
            a.images.push_back(FullPath(arg));
        }
    }
    return namesFit;
}

// What lay at an output path before the conversion, so that a file this run did not write is
// never taken for its result.
struct FileState
{
    bool exists = false;
    bool folder = false;
    unsigned long long size = 0;
    FILETIME written = {};
};

// A query that fails for whatever reason gives the initial state, which reads as "nothing there".
FileState StateOf(const std::string& file)
{
    FileState st;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(file.c_str(), GetFileExInfoStandard, &data)) return st;
    st.exists = true;
    st.folder = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // The high half is widened before the shift, as shifting a 32-bit value by 32 bits is
    // undefined. High 1 and low 0 give 4294967296 bytes.
    st.size = (static_cast<unsigned long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    st.written = data.ftLastWriteTime;
    return st;
}

// Inserts are ignored because a system message may hold placeholders such as %1 and no arguments
// are supplied for them.
std::string SystemText(DWORD error)
{
    char text[256] = "";
    DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                             sizeof text, nullptr);
    while (n > 0 && (text[n - 1] == '\n' || text[n - 1] == '\r' || text[n - 1] == ' ' || text[n - 1] == '.')) --n;
    // n does not count the terminator, so this index stays inside the array. "Access is denied."
    // with its line break ends up as "Access is denied (error 5)".
    text[n] = '\0';
    return (n ? std::string(text) : std::string("system error")) + " (error " + std::to_string(error) + ")";
}

// The folder of every output base exists and takes a new file; otherwise names it and why.
bool OutputFoldersUsable(const std::vector<std::string>& outputs)
{
    // The loop goes on after a bad folder, so one run names each unusable one.
    bool all = true;
    for (const std::string& base : outputs) {
        size_t slash = base.find_last_of('\\');
        std::string folder = slash == std::string::npos ? std::string(".") : base.substr(0, slash);
        // The base "C:\scan." leaves "C:", which means the current folder of that drive; the added
        // backslash makes it the drive's root.
        if (folder.size() == 2 && folder[1] == ':') folder += '\\';
        std::string reason;
        DWORD attributes = GetFileAttributesA(folder.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES) {
            // Read at once, before another system call can replace the error.
            DWORD error = GetLastError();
            reason = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? "does not exist"
                                                                                    : SystemText(error);
        } else if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            reason = "a file, not a folder";
        } else {
            // Attributes do not show whether this user may write here, so a file is really
            // created. The process number keeps runs side by side from sharing a name, CREATE_NEW
            // refuses to touch an existing file, and the delete-on-close flag removes the probe
            // when its handle closes.
            std::string probe = folder + (folder.back() == '\\' ? "" : "\\") + ".pagenta-write-test-" +
                                std::to_string(GetCurrentProcessId());
            HANDLE h = CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                   FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
            if (h == INVALID_HANDLE_VALUE) reason = "cannot be written: " + SystemText(GetLastError());
            else CloseHandle(h);
        }
        if (!reason.empty()) {
            std::fprintf(stderr, "ocr: output folder %s: %s\n", folder.c_str(), reason.c_str());
            all = false;
        }
    }
    return all;
}

// Lists each document's output file; false when one of them is missing or was not written by this
// run (a folder of that name is no output, nor is a file left from before). written gets the bases
// of the documents this run wrote.
bool ListOutputs(const std::vector<std::string>& files, const std::vector<FileState>& before,
                 const std::vector<std::string>& bases, std::vector<std::string>& written)
{
    // files, before and bases run in parallel: index i is the same document in each, so they must
    // have equal length.
    bool all = true;
    for (size_t i = 0; i < files.size(); ++i) {
        const std::string& file = files[i];
        FileState now = StateOf(file);
        // Either a changed size or a changed time is enough. A file of 5000 bytes replaced by
        // another of 5000 bytes still counts through its time; with both unchanged it is taken as
        // the old one.
        bool fresh = now.exists && !now.folder &&
                     (!before[i].exists || before[i].folder || now.size != before[i].size ||
                      CompareFileTime(&now.written, &before[i].written) != 0);
        if (fresh) {
            std::printf("output %s (%llu bytes)\n", file.c_str(), now.size);
            // The base goes on the list, not the file name with its extension.
            written.push_back(bases[i]);
        } else if (now.exists && !now.folder) {
            std::printf("output %s not written by this run\n", file.c_str());
            std::fprintf(stderr, "ocr: document %u: %s is a file from before this run, left as it was\n",
                         static_cast<unsigned>(i + 1), file.c_str());
            all = false;
        } else {
            // A folder of that name ends up here too and is reported as missing.
            std::printf("output %s missing\n", file.c_str());
            std::fprintf(stderr, "ocr: document %u has no output file %s\n", static_cast<unsigned>(i + 1), file.c_str());
            all = false;
        }
    }
    return all;
}

int RunOcr(HostSession& s, const std::vector<std::string>& args)
{
    OcrArguments a;
    if (!ParseArguments(args, a)) return kExitUsage;
    if (a.images.empty() || a.outputs.empty()) {
        std::fprintf(stderr, "ocr: %s (usage: ocr IMAGE... --out BASE; see --help)\n",
                     a.images.empty() ? "no page image given" : "no --out BASE: nowhere to write the documents");
        return kExitUsage;
    }
    if (!OutputFoldersUsable(a.outputs)) return kExitOutputFolder;
    // A layout chosen for this scan reaches the engine through the environment this process
    // hands on.
    char layout[32] = "";
    DWORD layoutSize = GetEnvironmentVariableA("DUDERIZ_ENGINE_LAYOUT", layout, sizeof layout);
    if (layoutSize > 0 && layoutSize < sizeof layout) std::printf("engine layout: %s (DUDERIZ_ENGINE_LAYOUT)\n", layout);
    if (a.registerEngine && !RegisterEngineKey("ocr", a.engineRoot, a.engineFolder)) return kExitFailed;

    CRegExt engineRoot, pluginKey;
    if (!OpenKeyArgument(a.engineRoot, false, engineRoot))
        std::printf("engine root %s does not exist\n", a.engineRoot.c_str());
    if (!OpenKeyArgument(a.pluginKey, true, pluginKey)) {
        std::fprintf(stderr, "ocr: cannot open %s\n", a.pluginKey.c_str());
        return kExitUsage;
    }

    OcrDescriptor* descriptor = nullptr;
    int ready = s.plugin.Slot<PFN_apiInit>(kSlotInit)(&descriptor, engineRoot, pluginKey, &s.context);
    std::printf("apiInit -> %d\n", ready);
    if (!ready) {
        std::fprintf(stderr, "ocr: no engine ready below %s: %s\n", a.engineRoot.c_str(), kNoEngineHint);
        return kExitFailed;
    }
    if (descriptor) {
        std::string summary = descriptor->name.GetString();
        while (!summary.empty() && (summary.back() == '\n' || summary.back() == '\r')) summary.pop_back();
        std::printf("settings: \"%s\", pages per document %d\n", summary.c_str(), descriptor->pagesPerDocument);
    }

    char extension[64] = "";
    s.plugin.Slot<PFN_apiGetExtension>(kSlotGetExtension)(extension);
    extension[sizeof extension - 1] = '\0';
    std::vector<std::string> files;
    std::vector<FileState> before;
    for (const std::string& o : a.outputs) {
        files.push_back(o + extension);
        before.push_back(StateOf(files.back()));
    }

    CStringArray images, outputs;
    for (const std::string& i : a.images) images.Add(i.c_str());
    for (const std::string& o : a.outputs) outputs.Add(o.c_str());
    std::printf("scan: %d page(s), %d document(s)\n", static_cast<int>(images.GetCount()),
                static_cast<int>(outputs.GetCount()));
    std::fflush(stdout);
    try {
        int r = s.plugin.Slot<PFN_apiOcr>(kSlotOcr)(&images, &outputs);
        std::printf("apiOcr -> %d\n", r);
    } catch (CException* e) {
        char text[256] = "";
        e->GetErrorMessage(text, sizeof text);
        e->Delete();
        std::printf("apiOcr failed: %s\n", text);
        return kExitFailed;
    }
    std::vector<std::string> written;
    const bool listed = ListOutputs(files, before, a.outputs, written);
    // Only this run's files: an earlier result left in place is never converted.
    const bool pdfA = ConvertDocumentsToPdfA(s, descriptor, written);
    return listed && pdfA ? kExitDone : kExitFailed;
}

HostCommand ocr("ocr",
                "IMAGE... --out BASE [--out BASE...] [--engine-root KEY] [--plugin-key KEY] "
                "[--register-engine [--engine-folder DIR]]",
                "converts a scan with the stored settings: initialises the plug-in (apiInit), hands it the page "
                "images and one output base per document (apiOcr; the plug-in appends the format's extension) "
                "and lists the files this run wrote; a file left from before at an output path is named, never "
                "listed. Every output folder must exist and take a file before anything is converted. "
                "--register-engine first registers the engine key \"DUDERIZ11 1\" naming DIR (default: this "
                "program's folder), unless that key names another engine's folder. Keys default to "
                "HKCU\\Software\\Pagenta\\Engines and HKCU\\Software\\Pagenta\\Plugins\\DUDERIZ11. Exits 1 when "
                "apiInit returns 0 or a document's file was not written by this run, 2 when a page or output "
                "name has a letter that the ANSI code page cannot hold (named with the code page), 3 when an "
                "output folder is unusable",
                RunOcr);

} // namespace
