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

    // pdfwrite keeps the invisible text with its embedded font; -dPDFACompatibilityPolicy=2 ends
    // the run with an error instead of writing a file that only looks like PDF/A.
    const std::vector<std::string> argv = {
        kGhostscript, "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sstdout=%stderr", "-sDEVICE=pdfwrite",
        "-dPDFA=2", "-dPDFACompatibilityPolicy=2", "-sColorConversionStrategy=RGB",
        "-sPdfAProfile=" + profile, "--permit-file-read=" + profile, "-sOutputFile=" + out, intent, in,
    };
    DWORD status = wine.Run(argv);
    WIN32_FILE_ATTRIBUTE_DATA data;
    bool written = GetFileAttributesExW(partial.c_str(), GetFileExInfoStandard, &data) &&
                   !(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && (data.nFileSizeLow || data.nFileSizeHigh);
    if (status != 0 || !written) {
        DeleteFileW(partial.c_str());
        if (status == reference_engine::kSpawnProgramMissing)
            return Fail(kPdfAConverterFailed, std::string(kGhostscript) + " does not start", reason, reasonBytes);
        return Fail(kPdfAConverterFailed, "Ghostscript failed (exit status " + std::to_string(status) + ")", reason,
                    reasonBytes);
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
