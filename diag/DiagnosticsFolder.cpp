// The company folder and the path of "DebugInfo.ini". Every path is held in a path buffer; a path
// that does not fit is not used at all, so no candidate is ever tried under a cut name.
#include "DiagnosticsFolder.h"
#include "DiagnosticsPath.h"
#include "Guard.h"
#include "Limits.h"
#include <windows.h>
#include <shlobj.h>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

char g_companyName[kPathBufferBytes] = "";
char g_debugInfoIniPath[kPathBufferBytes] = "";

// printf into a path buffer; false when the result would not fit.
bool FormatPath(char* out, size_t size, const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    int n = std::vsnprintf(out, size, format, arguments);
    va_end(arguments);
    if (n < 0 || static_cast<size_t>(n) >= size) {
        out[0] = '\0';
        return false;
    }
    return true;
}

// One line without its line end, at most size - 1 characters. A longer line is read to its end and
// flagged, so that neither its head (a cut path) nor its tail is taken for a line of its own.
bool ReadBoundedLine(FILE* file, char* line, size_t size, bool& tooLong)
{
    tooLong = false;
    int c = std::getc(file);
    if (c == EOF) return false;
    size_t n = 0;
    for (; c != EOF && c != '\n'; c = std::getc(file)) {
        if (n + 1 < size) line[n++] = static_cast<char>(c);
        else tooLong = true;
    }
    line[n] = '\0';
    return true;
}

// Lists base\company and tries the "Root.ini" of every folder in it after the first entry.
bool CompanyHoldsHost(const char* base, const char* company)
{
    char pattern[kPathBufferBytes];
    if (!FormatPath(pattern, sizeof pattern, "%s\\%s\\*", base, company)) return false;
    WIN32_FIND_DATAA entry;
    FindHandleGuard listing(FindFirstFileA(pattern, &entry));
    if (!listing) return false;
    // The first entry is the folder's own "."; ".." is a folder too, so the base's own "Root.ini"
    // is tried as well.
    while (FindNextFileA(listing.Get(), &entry)) {
        if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
        char rootIni[kPathBufferBytes];
        if (!FormatPath(rootIni, sizeof rootIni, "%s\\%s\\%s\\%s", base, company, entry.cFileName, "Root.ini"))
            continue;
        if (MatchRootIni(rootIni)) return true;
    }
    return false;
}

} // namespace

const char* DiagnosticsCompanyName() { return g_companyName; }

int ReadCompanyEntry(int number, char* buffer, int size, const char* iniPath)
{
    if (!buffer || size <= 0) return 0;
    buffer[0] = '\0';
    // Without a file name the INI reader would read the Windows folder's win.ini.
    if (!iniPath || !*iniPath) return 0;
    Text key = CompanyKeyName(number);
    return static_cast<int>(GetPrivateProfileStringA(CompanySectionName().c_str(), key.c_str(), "", buffer,
                                                     static_cast<DWORD>(size), iniPath));
}

int MatchRootIni(const char* rootIniPath)
{
    if (!rootIniPath) return 0;
    char hostFolder[kPathBufferBytes];
    DWORD n = GetModuleFileNameA(nullptr, hostFolder, sizeof hostFolder);
    if (n == 0 || n >= sizeof hostFolder) return 0;
    StripDottedComponents(hostFolder);

    StdFileGuard file(std::fopen(rootIniPath, "rt"));
    if (!file) return 0;
    char line[kPathBufferBytes];
    bool tooLong = false;
    while (ReadBoundedLine(file.Get(), line, sizeof line, tooLong))
        if (!tooLong && RootIniLineNamesFolder(line, hostFolder, kPathBufferBytes)) return 1;
    return 0;
}

int FindCompanyFolder()
{
    char base[MAX_PATH] = "";
    if (!SHGetSpecialFolderPathA(nullptr, base, CSIDL_COMMON_APPDATA, FALSE) || !base[0]) return 0;
    char makerIni[kPathBufferBytes];
    if (!FormatPath(makerIni, sizeof makerIni, "%s%s", base, "\\Corvane Corp\\Common Files\\Corvane Corp.ini"))
        return 0;

    for (int number = 1; number > 0; ++number) {
        // One byte more than a path buffer tells a name that fits from one the reader had to cut.
        char company[kPathBufferBytes + 1];
        int length = ReadCompanyEntry(number, company, sizeof company, makerIni);
        if (length <= 0) return 0;
        if (static_cast<size_t>(length) >= kPathBufferBytes || !CompanyNameStaysInside(company)) continue;
        if (CompanyHoldsHost(base, company)) {
            std::memcpy(g_companyName, company, static_cast<size_t>(length) + 1);
            return 1;
        }
    }
    return 0;
}

const char* GetDebugInfoIniPath()
{
    if (!g_companyName[0]) FindCompanyFolder();
    g_debugInfoIniPath[0] = '\0';
    // Without the documents folder the chain would start at the root of the current drive.
    char documents[MAX_PATH] = "";
    if (FAILED(SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, documents)) || !documents[0])
        return g_debugInfoIniPath;
    List<Text> folders;
    Text iniPath;
    if (!DebugInfoIniChain(documents, g_companyName, kPathBufferBytes, folders, iniPath)) return g_debugInfoIniPath;
    // An existing folder, or one that cannot be made, is passed over.
    for (const Text& folder : folders) CreateDirectoryA(folder.c_str(), nullptr);
    std::memcpy(g_debugInfoIniPath, iniPath.c_str(), iniPath.size() + 1);
    return g_debugInfoIniPath;
}
