// The reference ZELOCR.dll: the adaptor's seven entries over a real recogniser. Under Wine it starts
// the native ocr-bridge (Tesseract) as a warm recogniser at each engine start and has it convert
// one document after the other, or, with a recogniser that cannot serve, runs it once per document
// and waits for it; the engine folder's ReferenceEngine.conf names the recogniser and maps the
// engine's language codes to Tesseract languages.
#include "AdaptorResults.h"
#include "Arguments.h"
#include "EngineConfig.h"
#include "Guard.h"
#include "WarmEngine.h"
#include "WineBridge.h"
#include <windows.h>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace reference_engine;

namespace {

const size_t kEnginePathAreaUnits = 16640 / sizeof(wchar_t);
const size_t kInfoBlockBytes = 128;
const DWORD kMaxConfigBytes = 64 * 1024;
// How long a warm recogniser may take for the language check.
const unsigned long long kCheckSeconds = 60;

// Engine format codes (0 text, 1 RTF, 2 Excel, 3 PDF) as the recogniser's formats.
const ocr_bridge::OutputFormat kFormats[] = { ocr_bridge::OutputFormat::Text, ocr_bridge::OutputFormat::Rtf,
                                              ocr_bridge::OutputFormat::Workbook, ocr_bridge::OutputFormat::Pdf };

// The engine as the last ZELInitializeEngine left it; the plug-in calls one entry at a time.
struct Engine
{
    bool ready = false;
    EngineConfig config;
    std::string recogniser; // Linux path
    std::wstring log;       // the engine folder's ReferenceEngine.log
    std::string unixLog;
    WarmEngine warm;
    bool warmWanted = false; // the recogniser serves: a server that ended is started again
};
Engine g_engine;

// The recogniser's run of one command line (without the program's name): through the warm
// recogniser when it serves, a new one when the last has ended, else a run of its own.
DWORD RunRecogniser(const WineBridge& wine, const std::vector<std::string>& args, unsigned long long timeoutSeconds)
{
    if (g_engine.warmWanted && !g_engine.warm.Alive() && !g_engine.warm.Start(wine, g_engine.recogniser))
        g_engine.warmWanted = false;
    if (g_engine.warmWanted) return g_engine.warm.Run(args, timeoutSeconds);
    std::vector<std::string> argv = { g_engine.recogniser };
    argv.insert(argv.end(), args.begin(), args.end());
    return wine.Run(argv);
}

std::wstring Wide(const std::string& utf8)
{
    if (utf8.empty()) return std::wstring();
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    if (n <= 0) return std::wstring();
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &out[0], n);
    return out;
}

bool ReadConfigFile(const std::wstring& path, std::string& text, std::string& error)
{
    FileHandleGuard f(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f.Valid()) {
        error = std::string("cannot open ") + kConfigFileName;
        return false;
    }
    LARGE_INTEGER size;
    if (!GetFileSizeEx(f.Get(), &size) || size.QuadPart > kMaxConfigBytes) {
        error = std::string(kConfigFileName) + " is too large";
        return false;
    }
    text.assign(static_cast<size_t>(size.QuadPart), '\0');
    DWORD read = 0;
    if (!text.empty() && (!ReadFile(f.Get(), &text[0], static_cast<DWORD>(text.size()), &read, nullptr) ||
                          read != text.size())) {
        error = std::string("cannot read ") + kConfigFileName;
        return false;
    }
    return true;
}

int FailInit(void* infoBlock, InitFailure reason, const std::string& text)
{
    if (infoBlock) {
        unsigned char* block = static_cast<unsigned char*>(infoBlock);
        DWORD word = reason;
        std::memcpy(block, &word, sizeof word);
        // ASCII only: the block has no declared encoding.
        size_t room = kInfoBlockBytes - sizeof word - 1;
        size_t n = std::min(text.size(), room);
        for (size_t i = 0; i < n; ++i) {
            unsigned char c = static_cast<unsigned char>(text[i]);
            block[sizeof word + i] = c >= 0x20 && c < 0x7F ? c : '?';
        }
        block[sizeof word + n] = 0;
    }
    return kInitFailed;
}

std::wstring FolderOf(const std::wstring& path)
{
    size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

// The recogniser's Linux path: an absolute Linux path as it stands, else relative to the engine folder.
bool RecogniserPath(const WineBridge& wine, const std::wstring& folder, const std::string& configured,
                    std::string& unixPath)
{
    if (!configured.empty() && configured[0] == '/') {
        unixPath = configured;
        return true;
    }
    std::wstring relative = Wide(configured);
    std::replace(relative.begin(), relative.end(), L'/', L'\\');
    return !relative.empty() && wine.ToUnix(folder + L"\\" + relative, unixPath);
}

std::vector<std::wstring> SplitImageList(const wchar_t* list)
{
    std::vector<std::wstring> images;
    for (const wchar_t* p = list; *p;) {
        const wchar_t* comma = std::wcschr(p, L',');
        size_t n = comma ? static_cast<size_t>(comma - p) : std::wcslen(p);
        if (n > 0) images.emplace_back(p, n);
        p += n;
        if (*p == L',') ++p;
    }
    return images;
}

// Appends one line to the engine's log, for what the recogniser cannot tell itself; a log that
// cannot be written changes no result.
void LogFailure(const std::wstring& outputPath, const std::string& reason)
{
    if (g_engine.log.empty()) return;
    FileHandleGuard f(CreateFileW(g_engine.log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f.Valid()) return;
    SYSTEMTIME t;
    GetLocalTime(&t);
    char stamp[32];
    wsprintfA(stamp, "%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
    std::string output;
    int n = WideCharToMultiByte(CP_UTF8, 0, outputPath.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (n > 1) {
        output.assign(static_cast<size_t>(n), '\0');
        WideCharToMultiByte(CP_UTF8, 0, outputPath.c_str(), -1, &output[0], n, nullptr, nullptr);
        output.resize(static_cast<size_t>(n - 1));
    }
    std::string line = std::string(stamp) + " ZELOCR: " + output + ": " + reason + "\r\n";
    DWORD written = 0;
    WriteFile(f.Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

bool IsFile(const wchar_t* path)
{
    DWORD a = GetFileAttributesW(path);
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

int Initialize(const void* enginePathArea, void* infoBlock)
{
    g_engine.ready = false;
    // A new start reads the configuration again, so the server of the last one goes.
    g_engine.warm.Stop();
    g_engine.warmWanted = false;
    std::wstring enginePath;
    if (enginePathArea) {
        const wchar_t* area = static_cast<const wchar_t*>(enginePathArea);
        size_t n = 0;
        while (n < kEnginePathAreaUnits && area[n]) ++n;
        enginePath.assign(area, n);
    }
    WineBridge wine;
    if (!wine.Available()) return FailInit(infoBlock, kFailNotUnderWine, "not running under Wine");
    std::wstring folder = FolderOf(enginePath);
    if (folder.empty()) return FailInit(infoBlock, kFailConfiguration, "no engine path");

    std::string text, error;
    EngineConfig config;
    if (!ReadConfigFile(folder + L"\\" + Wide(kConfigFileName), text, error) ||
        !ParseEngineConfig(text, config, error))
        return FailInit(infoBlock, kFailConfiguration, error);

    std::string recogniser;
    if (!RecogniserPath(wine, folder, config.recogniser, recogniser))
        return FailInit(infoBlock, kFailRecogniser, "cannot map the recogniser's path " + config.recogniser);
    g_engine.recogniser = recogniser;
    g_engine.warmWanted = g_engine.warm.Start(wine, recogniser);
    std::vector<std::string> check = { "--check", config.defaultLanguage };
    if (!config.tessdata.empty()) check.insert(check.end(), { "--tessdata", config.tessdata });
    // Without the orientation data every document would fail.
    if (config.orientation) check.push_back("--orient");
    DWORD status = RunRecogniser(wine, check, kCheckSeconds);
    if (status != 0) {
        g_engine.warm.Stop();
        g_engine.warmWanted = false;
    }
    if (status == 3)
        return FailInit(infoBlock, kFailLanguageData,
                        "no language data for " + config.defaultLanguage + (config.orientation ? " or osd" : ""));
    if (status != 0)
        return FailInit(infoBlock, kFailRecogniser, "the recogniser does not run: " + recogniser);

    g_engine.config = config;
    g_engine.log = folder + L"\\" + Wide(kLogFileName);
    if (!wine.ToUnix(g_engine.log, g_engine.unixLog)) g_engine.unixLog.clear();
    g_engine.ready = true;
    return kInitOk;
}

int ConvertDocument(const wchar_t* imageList, int language, int format, const wchar_t* outputPath)
{
    if (!g_engine.ready) return kDocNotStarted;
    if (!imageList || !outputPath || !*outputPath) return kDocBadArgument;
    if (format < 0 || format >= static_cast<int>(sizeof kFormats / sizeof kFormats[0])) return kDocUnknownFormat;
    std::vector<std::wstring> images = SplitImageList(imageList);
    if (images.empty()) return kDocNoPages;

    WineBridge wine;
    const EngineConfig& config = g_engine.config;
    std::string output;
    if (!wine.ToUnix(outputPath, output)) {
        LogFailure(outputPath, "Wine cannot map the output's path (its folder is missing)");
        return kDocPathNotMapped;
    }
    std::string languages;
    if (!config.LanguagesFor(language, languages)) {
        LogFailure(outputPath, "language code " + std::to_string(language) + " is not in " + kConfigFileName);
        return kDocUnknownLanguage;
    }

    // The environment's layout for one scan (Wine passes the Unix environment on).
    std::string override(64, '\0');
    const DWORD length = GetEnvironmentVariableA(kLayoutVariable, &override[0], static_cast<DWORD>(override.size()));
    if (length < override.size()) override.resize(length);
    else override = "(too long)";
    ocr_bridge::Layout layout;
    std::string why;
    if (!LayoutFor(config, override, layout, why)) {
        LogFailure(outputPath, why);
        return kDocUnknownLayout;
    }
    std::vector<std::string> argv = LayoutArguments(config, layout);
    if (kFormats[format] == ocr_bridge::OutputFormat::Workbook && config.tablePageSegmentation)
        argv.insert(argv.end(), { "--table-psm", std::to_string(config.tablePageSegmentation) });
    if (config.orientation) argv.push_back("--orient");
    if (config.deskew) argv.push_back("--deskew");
    if (config.deadlinePerMegapixelMs || config.deadlineMinimumMs)
        argv.insert(argv.end(), { "--page-deadline-per-megapixel", std::to_string(config.deadlinePerMegapixelMs),
                                  "--page-deadline-minimum", std::to_string(config.deadlineMinimumMs) });
    // The recogniser counts the pages itself: a multi-page TIFF is one file here but every frame is
    // a page. It answers with the deadline's status by itself once the deadline has passed, so the
    // wait here has no limit of its own.
    if (config.deadlinePerPage)
        argv.insert(argv.end(), { "--deadline-per-page", std::to_string(config.deadlinePerPage) });
    if (config.jobs) argv.insert(argv.end(), { "--jobs", std::to_string(config.jobs) });
    if (!config.tessdata.empty()) argv.insert(argv.end(), { "--tessdata", config.tessdata });
    if (!g_engine.unixLog.empty()) argv.insert(argv.end(), { "--log", g_engine.unixLog });
    argv.insert(argv.end(), { "--", languages, ocr_bridge::FormatName(kFormats[format]), output });
    for (const std::wstring& image : images) {
        std::string unixImage;
        if (!wine.ToUnix(image, unixImage)) {
            LogFailure(outputPath, "Wine cannot map the path of a page (its folder is missing)");
            return kDocPathNotMapped;
        }
        argv.push_back(unixImage);
    }

    DWORD status = RunRecogniser(wine, argv, 0);
    // The recogniser logs its own failures; these it cannot.
    if (status == kSpawnProgramMissing) LogFailure(outputPath, "the recogniser " + g_engine.recogniser + " does not start");
    else if (status == kSpawnKilled) LogFailure(outputPath, "the recogniser ended abnormally (a signal, or its exit status 255)");
    if (status != 0) return static_cast<int>(status);
    if (IsFile(outputPath)) return 0;
    LogFailure(outputPath, "the recogniser succeeded but left no file");
    return kDocNoOutput;
}

} // namespace

// The plug-in calls the entries with the C calling convention.
extern "C" {

// Freed by the plug-in (not at the process's end, when Winsock may be gone): the warm recogniser
// ends with its connection.
BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved)
{
    if (reason == DLL_PROCESS_DETACH && !reserved) g_engine.warm.Stop();
    return TRUE;
}

int ZELInitializeEngine(void* enginePathArea, void* infoBlock)
{
    try {
        return Initialize(enginePathArea, infoBlock);
    } catch (...) {
        g_engine.ready = false;
        return FailInit(infoBlock, kFailInternal, "internal failure");
    }
}

int ZELMultiImage2File(int /*mode*/, const wchar_t* imageList, int language, int format, const wchar_t* outputPath)
{
    try {
        return ConvertDocument(imageList, language, format, outputPath);
    } catch (...) {
        return kDocInternal;
    }
}

// Bound by the plug-in but never called; the reference engine converts whole documents only.
int ZELImage2File() { return kDocBadArgument; }
int ZELImage2String() { return kDocBadArgument; }
int ZELArSetImage() { return kDocBadArgument; }
int ZELArGetSize() { return 0; }
int ZELArGetBuf() { return 0; }

} // extern "C"
