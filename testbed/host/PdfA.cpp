/*
 * Converts the PDF files of a finished scan to PDF/A in place, through a library found in the
 * registry at run time. ConvertDocumentsToPdfA first rules out the cases with nothing to do, by
 * descriptor, file extension and registry value, and only then loads the library. The helpers
 * supply the library's path, the wide-character file names its function takes and the test that a
 * document's file exists. One failed document does not stop the others, but it makes the result
 * false.
 */
#include "PdfA.h"
#include "Guard.h"
#include "PdfALibrary.h"

namespace {

const char kCommonFiles[] = "Software\\Corvane Corp\\Common Files";
const char kLibraryValue[] = "BrennixPDFA Library";

// The library's path as the registry holds it; false for a missing value or one of another type.
bool LibraryPath(std::string& path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kCommonFiles, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    char buffer[MAX_PATH + 1] = "";
    // The query may fill MAX_PATH bytes while the buffer has one more, so the terminator set below
    // fits even when the stored string lacks its own.
    DWORD type = 0, size = MAX_PATH;
    LONG r = RegQueryValueExA(key, kLibraryValue, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    if (r != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
    buffer[size < MAX_PATH ? size : MAX_PATH] = '\0';
    path = buffer;
    return !path.empty();
}

std::wstring Wide(const std::string& ansi)
{
    // The length -1 makes the count include the terminator: "abc" gives n = 4, four characters are
    // converted, and the resize leaves three. A failed conversion yields an empty string.
    int n = MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, nullptr, 0);
    if (n <= 0) return std::wstring();
    std::wstring w(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, ansi.c_str(), -1, &w[0], n);
    w.resize(static_cast<size_t>(n - 1));
    return w;
}

bool IsFile(const std::string& path)
{
    DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

bool ConvertDocumentsToPdfA(HostSession& s, const OcrDescriptor* descriptor, const std::vector<std::string>& outputs)
{
    if (!descriptor || !descriptor->pdfA) return true;
    char extension[64] = "";
    s.plugin.Slot<PFN_apiGetExtension>(kSlotGetExtension)(extension);
    // The slot is given no buffer size; this keeps the comparison and the file names below from
    // reading past the array.
    extension[sizeof extension - 1] = '\0';
    if (lstrcmpiA(extension, "pdf") != 0) return true;

    std::string path;
    if (!LibraryPath(path)) {
        // Without the library the dialog offers no PDF/A (its box is disabled); the stored value
        // is then only the setting's default.
        std::printf("pdfa: no PDF/A library registered; the PDF stays as it is\n");
        return true;
    }
    // The library has to stay loaded until the last convert call, so its guard lives to the end of
    // the function.
    ModuleGuard library(LoadLibraryA(path.c_str()));
    PFN_PdfAConvert convert = library ? reinterpret_cast<PFN_PdfAConvert>(reinterpret_cast<void*>(
                                            GetProcAddress(library.Get(), kPdfAConvertName)))
                                      : nullptr;
    if (!convert) {
        std::fprintf(stderr, "pdfa: cannot load %s or its %s\n", path.c_str(), kPdfAConvertName);
        return false;
    }
    bool all = true;
    for (const std::string& base : outputs) {
        // No dot is inserted here, so each entry of outputs must end with it: "C:\out\scan."
        // becomes "C:\out\scan.pdf".
        const std::string file = base + extension;
        if (!IsFile(file)) continue; // the plug-in failed this document; the listing says so
        char reason[256] = "";
        const std::wstring wide = Wide(file);
        // Source and target are the same path, so the converted document replaces the plug-in's
        // file.
        int r = convert(wide.c_str(), wide.c_str(), reason, sizeof reason);
        if (r == kPdfAOk) {
            std::printf("pdfa %s: PDF/A-2b\n", file.c_str());
        } else {
            std::printf("pdfa %s: failed (%d)\n", file.c_str(), r);
            std::fprintf(stderr, "pdfa: %s stays as it was: %s\n", file.c_str(), reason);
            all = false;
        }
    }
    return all;
}
