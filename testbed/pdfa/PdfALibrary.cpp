#include "PdfALibrary.h"
#include "WineBridge.h"
#include <algorithm>
#include <string>
#include <vector>

using reference_engine::WineBridge;

namespace {

const char kGhostscript[] = "/usr/bin/gs";
// Where Debian and Ghostscript's own tree keep the sRGB profile, first found first used.
const char* const kProfiles[] = {
    "/usr/share/color/icc/ghostscript/srgb.icc",
    "/usr/share/color/icc/sRGB.icc",
    "/usr/share/ghostscript/iccprofiles/srgb.icc",
};
// Beside this library.
const wchar_t kIntentFile[] = L"PdfAIntent.ps";

HMODULE g_module = nullptr;

int Fail(int code, const std::string& text, char* reason, int reasonBytes)
{
    if (reason && reasonBytes > 0) {
        size_t n = std::min(text.size(), static_cast<size_t>(reasonBytes - 1));
        for (size_t i = 0; i < n; ++i) {
            unsigned char c = static_cast<unsigned char>(text[i]);
            reason[i] = c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?';
        }
        reason[n] = '\0';
    }
    return code;
}

std::wstring OwnFolder()
{
    wchar_t path[MAX_PATH] = L"";
    DWORD n = GetModuleFileNameW(g_module, path, MAX_PATH);
    if (n == 0 || n >= MAX_PATH) return std::wstring();
    std::wstring p(path, n);
    size_t slash = p.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : p.substr(0, slash);
}

bool Readable(const WineBridge& wine, const std::string& unixPath) { return wine.Run({ "/usr/bin/test", "-r", unixPath }) == 0; }

// Ghostscript 10.0 drops a UTF-16 title (which every recognised PDF has) with a message that says
// "aborting conversion" while the conversion goes on; it is the one line of its output dropped.
bool DroppedTitleLine(const std::string& line) { return line.find("DOCINFO cannot be represented in XMP") != std::string::npos; }

// The title given back after the input, from the output's file name as the recogniser set it. Only
// printable ASCII without ( ) and \: Ghostscript 10.0 ends a PDF/A run with an error on any other
// character in a title; such a name keeps no title, as before.
std::string TitleMark(const std::wstring& output)
{
    size_t slash = output.find_last_of(L"\\/");
    std::wstring name = slash == std::wstring::npos ? output : output.substr(slash + 1);
    if (name.empty()) return std::string();
    std::string title;
    for (wchar_t c : name) {
        if (c < 0x20 || c > 0x7E || c == L'(' || c == L')' || c == L'\\') return std::string();
        title += static_cast<char>(c);
    }
    return "[ /Title (" + title + ") /DOCINFO pdfmark";
}

// Ghostscript's messages, from the file its error output went to, less the dropped title's line,
// onto this process's error output; the last of them for a failure's reason.
std::string PassOnMessages(const std::wstring& file)
{
    std::string text, last;
    HANDLE h = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return last;
    char buffer[4096];
    DWORD got = 0;
    while (text.size() < (1u << 20) && ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got) text.append(buffer, got);
    CloseHandle(h);
    HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (line.empty() || DroppedTitleLine(line)) continue;
        last = line;
        line += '\n';
        DWORD wrote = 0;
        if (err && err != INVALID_HANDLE_VALUE) WriteFile(err, line.data(), static_cast<DWORD>(line.size()), &wrote, nullptr);
    }
    return last;
}

int Convert(const wchar_t* input, const wchar_t* output, char* reason, int reasonBytes)
{
    if (!input || !*input || !output || !*output) return Fail(kPdfABadArgument, "no input or output", reason, reasonBytes);
    WineBridge wine;
    if (!wine.Available()) return Fail(kPdfANotUnderWine, "not running under Wine", reason, reasonBytes);

    std::string profile;
    for (const char* p : kProfiles) {
        if (Readable(wine, p)) {
            profile = p;
            break;
        }
    }
    if (profile.empty()) return Fail(kPdfANoProfile, "no sRGB ICC profile installed", reason, reasonBytes);
    std::string intent;
    std::wstring folder = OwnFolder();
    if (folder.empty() || !wine.ToUnix(folder + L"\\" + kIntentFile, intent) || !Readable(wine, intent))
        return Fail(kPdfANoProfile, "no PdfAIntent.ps beside the library", reason, reasonBytes);

    // The result goes to a file of its own first: a failed conversion leaves the output as it was.
    const std::wstring partial = std::wstring(output) + L".pdfa-partial";
    std::string in, out;
    if (!wine.ToUnix(input, in) || !wine.ToUnix(partial, out))
        return Fail(kPdfAPathNotMapped, "Wine cannot map the input's or the output's path", reason, reasonBytes);
    DeleteFileW(partial.c_str());

    // Ghostscript's error output goes to a file of its own, read back below; the shell only points
    // it there, every path is an argument of its own.
    wchar_t tempFolder[MAX_PATH] = L"", messages[MAX_PATH] = L"";
    DWORD tempLength = GetTempPathW(MAX_PATH, tempFolder);
    std::string messagesUnix;
    if (tempLength == 0 || tempLength >= MAX_PATH || !GetTempFileNameW(tempFolder, L"pda", 0, messages))
        return Fail(kPdfAPathNotMapped, "no temporary file for Ghostscript's messages", reason, reasonBytes);
    if (!wine.ToUnix(messages, messagesUnix)) {
        DeleteFileW(messages);
        return Fail(kPdfAPathNotMapped, "Wine cannot map the temporary file for Ghostscript's messages", reason,
                    reasonBytes);
    }

    // pdfwrite keeps the invisible text with its embedded font; -dPDFACompatibilityPolicy=2 ends
    // the run with an error instead of writing a file that only looks like PDF/A.
    std::vector<std::string> argv = {
        "/bin/sh", "-c", "exec 2>\"$0\" && exec \"$@\"", messagesUnix,
        kGhostscript, "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sstdout=%stderr", "-sDEVICE=pdfwrite",
        "-dPDFA=2", "-dPDFACompatibilityPolicy=2", "-sColorConversionStrategy=RGB",
        "-sPdfAProfile=" + profile, "--permit-file-read=" + profile, "-sOutputFile=" + out, intent, in,
    };
    const std::string title = TitleMark(output);
    if (!title.empty()) {
        argv.push_back("-c");
        argv.push_back(title);
    }
    DWORD status = wine.Run(argv);
    const std::string lastMessage = PassOnMessages(messages);
    DeleteFileW(messages);
    WIN32_FILE_ATTRIBUTE_DATA data;
    bool written = GetFileAttributesExW(partial.c_str(), GetFileExInfoStandard, &data) &&
                   !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && (data.nFileSizeLow || data.nFileSizeHigh);
    if (status != 0 || !written) {
        DeleteFileW(partial.c_str());
        // 127: the shell found no Ghostscript to run.
        if (status == reference_engine::kSpawnProgramMissing || status == 127)
            return Fail(kPdfAConverterFailed, std::string(kGhostscript) + " does not start", reason, reasonBytes);
        return Fail(kPdfAConverterFailed,
                    "Ghostscript failed (exit status " + std::to_string(status) + ")" +
                        (lastMessage.empty() ? std::string() : ": " + lastMessage),
                    reason, reasonBytes);
    }
    if (!MoveFileExW(partial.c_str(), output, MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileW(partial.c_str());
        return Fail(kPdfAWriteFailed, "cannot replace the output (error " + std::to_string(GetLastError()) + ")",
                    reason, reasonBytes);
    }
    return Fail(kPdfAOk, "", reason, reasonBytes);
}

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) g_module = instance;
    return TRUE;
}

extern "C" int __cdecl PdfAConvert(const wchar_t* input, const wchar_t* output, char* reason, int reasonBytes)
{
    try {
        return Convert(input, output, reason, reasonBytes);
    } catch (...) {
        return Fail(kPdfAConverterFailed, "internal failure", reason, reasonBytes);
    }
}
