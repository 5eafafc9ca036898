/*
 * Works on diagnostics paths as plain text, without touching the disk. One part matches an INI
 * line against a host folder after reducing the line's value; the other builds the chain of log
 * folders below a documents folder and the INI path in the last of them. Both compare lengths with
 * pathBytes so that results leave room for a NUL. The name check and the chain builder share one
 * piece splitter.
 */
#include "DiagnosticsPath.h"
#include <cstdio>
#include <cstring>

namespace {

// Bytes outside A to Z pass unchanged, whatever the locale.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// a is a slice with a length and needs no NUL at its end; b must have one.
bool EqualNoCase(const char* a, size_t aLength, const char* b)
{
    size_t bLength = std::strlen(b);
    if (aLength != bLength) return false;
    for (size_t i = 0; i < aLength; ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

// strchr also finds the terminating NUL, so without the first test the skipping loop would run
// past the end of the text.
bool IsSeparator(char c, const char* separators) { return c != '\0' && std::strchr(separators, c) != nullptr; }

// Calls visit(piece, length) for every non-empty piece of text between separators.
template <class Visit> void ForEachPiece(const char* text, const char* separators, Visit visit)
{
    const char* p = text;
    while (*p) {
        while (IsSeparator(*p, separators)) ++p;
        const char* start = p;
        while (*p && !IsSeparator(*p, separators)) ++p;
        if (p > start) visit(start, static_cast<size_t>(p - start));
    }
}

} // namespace

void StripDottedComponents(char* path)
{
    if (!path) return;
    // Pieces only ever move towards the start, so the rewrite works in place.
    char* out = path;
    bool first = true;
    const char* p = path;
    while (*p) {
        while (*p == '\\') ++p;
        const char* start = p;
        while (*p && *p != '\\') ++p;
        size_t n = static_cast<size_t>(p - start);
        if (n == 0) continue;
        bool keep = first || std::memchr(start, '.', n) == nullptr;
        if (keep) {
            // A later piece has at least one backslash before it in the source, so this write
            // never overtakes the unread text. "C:\x.y\\logs" becomes "C:\logs".
            if (!first) *out++ = '\\';
            std::memmove(out, start, n);
            out += n;
        }
        first = false;
    }
    // If first is still set, no piece was found and the path stays as it was.
    if (!first) *out = '\0';
}

bool RootIniLineNamesFolder(const char* line, const char* hostFolder, size_t pathBytes)
{
    if (!line || !hostFolder || !*hostFolder || pathBytes == 0) return false;
    const char* equals = std::strchr(line, '=');
    // Without '=' the whole line is the key and the value is empty, which cannot equal the
    // non-empty host folder. Spaces around the key are not trimmed.
    size_t keyLength = equals ? static_cast<size_t>(equals - line) : std::strlen(line);
    if (!EqualNoCase(line, keyLength, "SYSTEM DIRECTORY") && !EqualNoCase(line, keyLength, "TWAIN PATHNAME"))
        return false;
    const char* value = equals ? equals + 1 : "";
    size_t valueLength = std::strlen(value);
    if (valueLength >= pathBytes) return false;
    Text folder(value, valueLength);
    if (!folder.data()) return false;
    StripDottedComponents(folder.data());
    // Measured anew because the strip shortened the characters in place while the text's own size
    // kept the old value.
    return EqualNoCase(folder.c_str(), std::strlen(folder.c_str()), hostFolder);
}

Text CompanyKeyName(int number)
{
    char key[32];
    // Padded to four digits: 7 gives 0007, while 12345 stays whole.
    std::snprintf(key, sizeof key, "\"%s %04d\"", "Company", number);
    return key;
}

Text CompanySectionName() { return "HKEY_LOCAL_MACHINE\\Software\\Corvane Corp\\Scanner"; }

bool CompanyNameStaysInside(const char* company)
{
    if (!company || std::strchr(company, '/')) return false;
    bool inside = true;
    ForEachPiece(company, "\\ ", [&](const char* start, size_t n) {
        // The piece is all dots when the run of leading dots covers it: ".." gives 2 >= 2, ".a"
        // gives 1 < 2. An empty name has no pieces and passes.
        if (std::strspn(start, ".") >= n) inside = false;
    });
    return inside;
}

bool DebugInfoIniChain(const char* documents, const char* company, size_t pathBytes,
                       List<Text>& folders, Text& iniPath)
{
    folders.clear();
    iniPath.clear();
    if (!documents || !*documents) return false;
    Text relative = Text(company ? company : "") + "\\Debug_Logs\\";
    if (relative.size() >= pathBytes) return false;
    Text path = documents;
    List<Text> chain;
    // Each folder extends the one before: "D:\Docs" with "Ab Cd" gives "D:\Docs\Ab",
    // "D:\Docs\Ab\Cd" and "D:\Docs\Ab\Cd\Debug_Logs", so parents come before children.
    ForEachPiece(relative.c_str(), " \\", [&](const char* start, size_t n) {
        path += '\\';
        path.Append(start, n);
        chain.push_back(path);
    });
    path += "\\DebugInfo.ini";
    // The INI path is longer than every folder in the chain, so this one check covers them all.
    if (path.size() >= pathBytes) return false;
    // Short of memory, a piece may be missing: no chain rather than a wrong one.
    if (path.Failed() || relative.Failed() || chain.Failed()) return false;
    // Copying a text into the list can fail and mark just that element, not the list.
    for (const Text& folder : chain)
        if (folder.Failed()) return false;
    folders = chain;
    if (folders.Failed()) {
        folders.clear();
        return false;
    }
    iniPath = path;
    return true;
}
