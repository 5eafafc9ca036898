#include "PdfALibrary.h"
#include "WineBridge.h"
#include <algorithm>
#include <string>
#include <vector>

using reference_engine::WineBridge;

namespace {

const char kGhostscript[] = "/usr/bin/gs";
// Sets the parent-death signal and runs the script: Wine's spawn makes the script a child of the
// host's own process, so a host that ends (killed or not) ends the conversion.
const char kSetPriv[] = "/usr/bin/setpriv";

// The conversion, run by /bin/sh with: messages file, input, partial, partial as Ghostscript's
// output name, output intent definition, title pdfmark (may be empty), then the places of the sRGB
// profile, first found first used. All of it in one spawn: each spawn forks the host's process.
// - Status 90: no profile is readable; 91: the output intent definition is not.
// - The pages go in ranges to as many Ghostscript runs at once as the processors allow (at least
//   two pages each), joined by qpdf: the catalog, metadata and output intent of the first range.
// - Each run has a deadline of 30 s and 3 s per page of its range (timeout; status 124).
// - Whatever way it ends, the ranges' folder goes; the partial stays only when all went well.
// - Ghostscript reads % in an output name as a page-number pattern: the folder's path has every %
//   doubled; the partial's name comes doubled from the library.
// - Each range's messages go to a file of their own, passed on whole in page order.
const char kScript[] = R"SH(exec 2>"$1"
in=$2 out=$3 outname=$4 intent=$5 title=$6
shift 6
profile=
for p in "$@"; do [ -r "$p" ] && { profile=$p; break; }; done
[ -n "$profile" ] || exit 90
[ -r "$intent" ] || exit 91
gs=/usr/bin/gs
tmp= pids=
finish() { [ -n "$tmp" ] && rm -rf "$tmp"; [ "$1" = 0 ] || rm -f "$out"; exit "$1"; }
stop() { for p in $pids; do kill -TERM "$p" 2>/dev/null; done; wait; finish 143; }
trap stop TERM INT HUP
# The page count, from qpdf where it is installed, or one page per 200 kB.
pages=
command -v qpdf >/dev/null 2>&1 && pages=$(qpdf --show-npages "$in" 2>/dev/null)
case "$pages" in ''|*[!0-9]*|0) pages=$(( $(wc -c <"$in") / 200000 + 1 )); joiner= ;; *) joiner=qpdf ;; esac
cpus=$(nproc 2>/dev/null) || cpus=1
parts=$(( pages / 2 ))
[ "$parts" -gt "$cpus" ] && parts=$cpus
[ -z "$joiner" ] || [ "$parts" -lt 1 ] && parts=1
# pdfwrite keeps the invisible text with its embedded font; -dPDFACompatibilityPolicy=2 ends the
# run with an error instead of writing a file that only looks like PDF/A. Images stay lossless
# (Flate, a JPEG page as it is): choosing a filter per image and looking for repeated images took
# two fifths of the time.
# OUTPUT_NAME FIRST LAST [MESSAGES]: with MESSAGES only pages FIRST to LAST, their messages there.
convert() {
  timeout -k 5 $(( 30 + 3 * ($3 - $2 + 1) )) "$gs" -q -dBATCH -dNOPAUSE -dSAFER -sstdout=%stderr \
    -sDEVICE=pdfwrite -dPDFA=2 -dPDFACompatibilityPolicy=2 -sColorConversionStrategy=RGB \
    -dAutoFilterGrayImages=false -dGrayImageFilter=/FlateEncode -dAutoFilterColorImages=false \
    -dColorImageFilter=/FlateEncode -dDetectDuplicateImages=false \
    -sPdfAProfile="$profile" --permit-file-read="$profile" ${4:+-dFirstPage=$2 -dLastPage=$3} \
    -sOutputFile="$1" "$intent" "$in" ${title:+-c "$title"} 2>"${4:-/dev/stderr}" &
  pids="$pids $!"
}
collect() { status=0; for p in $pids; do wait "$p" || status=$?; done; pids=; return $status; }
if [ "$parts" = 1 ]; then
  convert "$outname" 1 "$pages"
  collect || finish $?
  finish 0
fi
tmp=$(mktemp -d "${TMPDIR:-/tmp}/pdfa-ranges.XXXXXX") || finish 1
tmpname=$(printf '%s\n' "$tmp" | sed 's/%/%%/g')
k=1 first=1
while [ "$k" -le "$parts" ]; do
  last=$(( first + (pages - first + 1) / (parts - k + 1) - 1 ))
  convert "$tmpname/$k.pdf" "$first" "$last" "$tmp/$k.messages"
  first=$(( last + 1 )) k=$(( k + 1 ))
done
collect
status=$?
# Each run's messages whole, in page order.
k=1
while [ "$k" -le "$parts" ]; do cat "$tmp/$k.messages" >&2; k=$(( k + 1 )); done
[ "$status" = 0 ] || finish "$status"
set -- "$tmp/1.pdf" --pages
k=1
while [ "$k" -le "$parts" ]; do set -- "$@" "$tmp/$k.pdf"; k=$(( k + 1 )); done
timeout -k 5 $(( 30 + pages )) qpdf "$@" -- "$out" &
pids=$!
collect || finish $?
finish 0
)SH";

// Ghostscript's output name for path: every % doubled, so that none is a page-number pattern.
std::string OutputName(const std::string& path)
{
    std::string name;
    for (char c : path) {
        name += c;
        if (c == '%') name += '%';
    }
    return name;
}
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

    std::string intent;
    std::wstring folder = OwnFolder();
    if (folder.empty() || !wine.ToUnix(folder + L"\\" + kIntentFile, intent))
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

    std::vector<std::string> argv;
    // Without setpriv (util-linux) the conversion still runs, only not tied to the host.
    std::string setpriv;
    if (wine.ToUnix(L"Z:\\usr\\bin\\setpriv", setpriv) && setpriv == kSetPriv &&
        GetFileAttributesW(L"Z:\\usr\\bin\\setpriv") != INVALID_FILE_ATTRIBUTES)
        argv = { kSetPriv, "--pdeathsig", "TERM", "--" };
    for (const std::string& a : { std::string("/bin/sh"), std::string("-c"), std::string(kScript), std::string("sh"),
                                  messagesUnix, in, out, OutputName(out), intent, TitleMark(output) })
        argv.push_back(a);
    for (const char* p : kProfiles) argv.push_back(p);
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
        if (status == 90) return Fail(kPdfANoProfile, "no sRGB ICC profile installed", reason, reasonBytes);
        if (status == 91) return Fail(kPdfANoProfile, "no PdfAIntent.ps beside the library", reason, reasonBytes);
        // timeout's status for a run past its deadline.
        if (status == 124)
            return Fail(kPdfAConverterFailed, "Ghostscript ran past its deadline (30 s and 3 s per page)", reason,
                        reasonBytes);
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
