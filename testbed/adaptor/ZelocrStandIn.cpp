// ZELOCR.dll stand-in: exports the adaptor's entries, behaves as a control file tells it, records
// every call in a journal and writes small but real output files.
//
// ZELOCR_CONTROL names a control file read at every call (absent: defaults), lines key=value:
//   init_result=N   result of ZELInitializeEngine when the engine file exists (default 0)
//   init_word=N     first 32-bit word written into the 128-byte block (default 0)
//   doc_results=a,b result of the 1st, 2nd... ZELMultiImage2File call; later calls return 0
//   doc_sleep_ms=N  sleep per document (default 0)
//   write_output=0|1 write the output file (default 1); a write that fails returns 2
// ZELOCR_JOURNAL names the journal: one UTF-8 line per call, fields separated by TAB.
#include "Guard.h"
#include <windows.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Bounds the scan for the path's terminator in ZELInitializeEngine: 16640 bytes are 8320 two-byte
// units, so an area with no NUL is read to its end and no further.
const size_t kEnginePathAreaUnits = 16640 / sizeof(wchar_t);
const size_t kInfoBlockBytes = 128;
// An engine path that names no existing file fails the initialise with this result.
const int kInitFailed = 5;
// A document whose output file could not be written.
const int kWriteFailed = 2;

// The member initialisers are the defaults. ReadControl starts from a new object at each call, so
// a key left out of the file falls back to them and not to what an earlier call read.
struct Control
{
    int initResult = 0;
    unsigned long initWord = 0;
    std::vector<int> docResults;
    unsigned long docSleepMs = 0;
    bool writeOutput = true;
};

// Number of ZELMultiImage2File calls since the library was loaded into this process.
LONG g_multiCalls = 0;

// Gives an empty string for a variable that is unset, empty or too long. On a short buffer the API
// returns the size it needs, so 1023 characters fit and n of 1024 or more means no usable text.
std::wstring Environment(const wchar_t* name)
{
    wchar_t buffer[1024];
    DWORD n = GetEnvironmentVariableW(name, buffer, sizeof buffer / sizeof buffer[0]);
    if (n == 0 || n >= sizeof buffer / sizeof buffer[0]) return std::wstring();
    return std::wstring(buffer, n);
}

// Appends to content, so the caller passes an empty string. Only a failed open gives false; a read
// error ends the loop just as the end of the file does, leaving what was read up to then.
bool ReadWholeFile(const std::wstring& path, std::string& content)
{
    FileHandleGuard f(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f.Valid()) return false;
    char buffer[4096];
    DWORD n = 0;
    while (ReadFile(f.Get(), buffer, sizeof buffer, &n, nullptr) && n > 0) content.append(buffer, n);
    return true;
}

bool WriteWholeFile(const std::wstring& path, const std::string& content)
{
    FileHandleGuard f(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f.Valid()) return false;
    DWORD written = 0;
    return WriteFile(f.Get(), content.data(), static_cast<DWORD>(content.size()), &written, nullptr) &&
           written == content.size();
}

std::string Trim(const std::string& s)
{
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return std::string();
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Decimal, or hexadecimal with 0x; a leading minus sign is allowed.
long ParseNumber(const std::string& text)
{
    std::string t = Trim(text);
    // The sign goes first so that the prefix test sees the digits: -0x10 becomes 0x10, then 16,
    // then -16. Text without digits gives 0.
    bool negative = !t.empty() && t[0] == '-';
    if (negative) t.erase(0, 1);
    // Unsigned parsing takes all 32 bits: 0xFFFFFFFF is read whole and becomes -1 in the signed
    // result, where strtol would stop at 0x7FFFFFFF.
    unsigned long v = (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X'))
                          ? std::strtoul(t.c_str() + 2, nullptr, 16)
                          : std::strtoul(t.c_str(), nullptr, 10);
    return negative ? -static_cast<long>(v) : static_cast<long>(v);
}

// Parses the file afresh, so a change to it takes effect at the next call. Of a repeated key the
// last line wins, except doc_results, whose items add up; unknown keys and lines without = are
// ignored.
Control ReadControl()
{
    Control c;
    std::wstring path = Environment(L"ZELOCR_CONTROL");
    std::string text;
    if (path.empty() || !ReadWholeFile(path, text)) return c;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = Trim(text.substr(pos, end - pos));
        pos = end + 1;
        size_t eq = line.find('=');
        if (line.empty() || line[0] == '#' || eq == std::string::npos) continue;
        std::string key = Trim(line.substr(0, eq));
        std::string value = Trim(line.substr(eq + 1));
        if (key == "init_result") c.initResult = static_cast<int>(ParseNumber(value));
        else if (key == "init_word") c.initWord = static_cast<unsigned long>(ParseNumber(value));
        else if (key == "doc_sleep_ms") c.docSleepMs = static_cast<unsigned long>(ParseNumber(value));
        else if (key == "write_output") c.writeOutput = ParseNumber(value) != 0;
        else if (key == "doc_results") {
            size_t p = 0;
            // With "5,7" p goes 0, 2, 4: the second item ends at the size, 3, and 4 ends the loop.
            // Empty items are dropped and take up no call, so "5,,7" gives the same two results.
            while (p <= value.size()) {
                size_t comma = value.find(',', p);
                if (comma == std::string::npos) comma = value.size();
                std::string item = Trim(value.substr(p, comma - p));
                if (!item.empty()) c.docResults.push_back(static_cast<int>(ParseNumber(item)));
                p = comma + 1;
            }
        }
    }
    return c;
}

// Converts in two passes, the first only to learn the byte count. The length is explicit, so no
// terminating NUL is counted or written.
std::string Utf8(const wchar_t* text, size_t length)
{
    if (!text || length == 0) return std::string();
    int n = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    if (n <= 0) return std::string();
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), &out[0], n, nullptr, nullptr);
    return out;
}

std::string Utf8(const wchar_t* text) { return text ? Utf8(text, wcslen(text)) : std::string(); }

// Opens and closes the journal for each line. Without the variable, or when the file cannot be
// opened, the line is dropped and the calling entry goes on as usual.
void Journal(const std::string& line)
{
    std::wstring path = Environment(L"ZELOCR_JOURNAL");
    if (path.empty()) return;
    FileHandleGuard f(CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f.Valid()) return;
    std::string record = line + "\n";
    DWORD written = 0;
    WriteFile(f.Get(), record.data(), static_cast<DWORD>(record.size()), &written, nullptr);
    FlushFileBuffers(f.Get());
}

// The list's paths, without the separating (and trailing) commas.
std::vector<std::wstring> SplitImages(const wchar_t* list)
{
    std::vector<std::wstring> pages;
    if (!list) return pages;
    const wchar_t* p = list;
    // For "a.tif,b.tif," n is 5 twice, and stepping over the last comma leaves p at the
    // terminator. Doubled commas yield no path; a path that itself holds a comma comes out in
    // pieces.
    while (*p) {
        const wchar_t* comma = wcschr(p, L',');
        size_t n = comma ? static_cast<size_t>(comma - p) : wcslen(p);
        if (n > 0) pages.emplace_back(p, n);
        p += n;
        if (*p == L',') ++p;
    }
    return pages;
}

// ---- output files, one writer per engine format code

std::string TextOutput(const std::vector<std::wstring>& pages)
{
    std::string s = "ZELOCR stand-in, no recognition took place: " + std::to_string(pages.size()) + " page(s)\r\n";
    for (size_t i = 0; i < pages.size(); ++i)
        s += "Page " + std::to_string(i + 1) + ": " + Utf8(pages[i].c_str(), pages[i].size()) + "\r\n";
    return s;
}

// Parentheses and the backslash delimit or escape in a PDF string, so they get a backslash.
// Outside printable ASCII each UTF-16 unit becomes one question mark.
std::string PdfLiteral(const std::wstring& text)
{
    std::string s;
    for (wchar_t c : text) {
        if (c == L'(' || c == L')' || c == L'\\') { s += '\\'; s += static_cast<char>(c); }
        else if (c >= 0x20 && c < 0x7F) s += static_cast<char>(c);
        else s += '?';
    }
    return s;
}

// Lays out a one-page document by hand. The content stream is built first because its object
// states the length; the objects follow, then the cross-reference table with their byte offsets.
std::string PdfOutput(const std::vector<std::wstring>& pages)
{
    // Starts at y 800 on a page 842 high; TL sets a leading of 14, by which each T* moves down, so
    // the first image's line stands at 786.
    std::string content = "BT /F1 11 Tf 50 800 Td 14 TL (ZELOCR stand-in, no recognition took place: " + std::to_string(pages.size()) +
                          " page\\(s\\)) Tj\n";
    for (size_t i = 0; i < pages.size(); ++i)
        content += "T* (Page " + std::to_string(i + 1) + ": " + PdfLiteral(pages[i]) + ") Tj\n";
    content += "ET\n";

    // Order matters: the entry at index i is written as object i + 1, and the references in the
    // text, such as 5 0 R for the stream, count on it.
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 4 0 R >> >> "
        "/Contents 5 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
    };
    std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t off : offsets) {
        char entry[32];
        // Readers find an entry by its position, so each must be exactly 20 bytes: 10 digits, a
        // space, 5 digits, a space, n, a space and the newline.
        std::snprintf(entry, sizeof entry, "%010u 00000 n \n", static_cast<unsigned>(off));
        pdf += entry;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

std::string RtfText(const std::wstring& text)
{
    std::string s;
    for (wchar_t c : text) {
        if (c == L'\\' || c == L'{' || c == L'}') { s += '\\'; s += static_cast<char>(c); }
        else if (c >= 0x20 && c < 0x7F) s += static_cast<char>(c);
        else s += "\\u" + std::to_string(static_cast<short>(c)) + "?";
    }
    return s;
}

std::string RtfOutput(const std::vector<std::wstring>& pages)
{
    std::string s = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs22 "
                    "ZELOCR stand-in, no recognition took place: " + std::to_string(pages.size()) + " page(s)\\par\n";
    for (size_t i = 0; i < pages.size(); ++i)
        s += "Page " + std::to_string(i + 1) + ": " + RtfText(pages[i]) + "\\par\n";
    return s + "}\n";
}

// Escaping after the conversion works because the bytes of a multi-byte UTF-8 sequence are above
// 127 and cannot match the four characters tested.
std::string XmlText(const std::wstring& text)
{
    std::string s;
    for (char c : Utf8(text.c_str(), text.size())) {
        if (c == '&') s += "&amp;";
        else if (c == '<') s += "&lt;";
        else if (c == '>') s += "&gt;";
        else if (c == '"') s += "&quot;";
        else s += c;
    }
    return s;
}

// SpreadsheetML 2003: a workbook that spreadsheet programs open, one row per page.
std::string ExcelOutput(const std::vector<std::wstring>& pages)
{
    std::string s = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<?mso-application progid=\"Excel.Sheet\"?>\r\n"
                    "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\" "
                    "xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\">\r\n"
                    "<Worksheet ss:Name=\"OCR\"><Table>\r\n"
                    "<Row><Cell><Data ss:Type=\"String\">ZELOCR stand-in, no recognition took place</Data></Cell></Row>\r\n"
                    "<Row><Cell><Data ss:Type=\"String\">Page</Data></Cell>"
                    "<Cell><Data ss:Type=\"String\">Image</Data></Cell></Row>\r\n";
    for (size_t i = 0; i < pages.size(); ++i)
        s += "<Row><Cell><Data ss:Type=\"Number\">" + std::to_string(i + 1) + "</Data></Cell><Cell><Data ss:Type=\"String\">" +
             XmlText(pages[i]) + "</Data></Cell></Row>\r\n";
    return s + "</Table></Worksheet>\r\n</Workbook>\r\n";
}

// The codes are the engineCode values of kOutputFormats, not the format indexes: index 1, PDF,
// arrives here as 3. Code 0 and any unknown one give text.
std::string OutputFor(int format, const std::vector<std::wstring>& pages)
{
    switch (format) {
    case 1: return RtfOutput(pages);
    case 2: return ExcelOutput(pages);
    case 3: return PdfOutput(pages);
    default: return TextOutput(pages);
    }
}

bool IsExistingFile(const wchar_t* path)
{
    DWORD a = GetFileAttributesW(path);
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

// Entries of the adaptor; the C calling convention, as the plug-in's table declares them.
extern "C" {

// The path is journalled whether or not it names a file. init_result has an effect only when it
// does; otherwise the result is kInitFailed. Exceptions stop here and do not cross the C
// interface.
int ZELInitializeEngine(void* enginePathArea, void* infoBlock)
{
    try {
        Control c = ReadControl();
        std::wstring path;
        if (enginePathArea) {
            const wchar_t* area = static_cast<const wchar_t*>(enginePathArea);
            size_t n = 0;
            while (n < kEnginePathAreaUnits && area[n]) ++n;
            path.assign(area, n);
        }
        bool exists = !path.empty() && IsExistingFile(path.c_str());
        Journal("init\tpath=" + Utf8(path.c_str(), path.size()) + "\texists=" + (exists ? "1" : "0"));
        if (infoBlock) {
            unsigned long word = c.initWord;
            static_assert(sizeof word == 4 && kInfoBlockBytes >= 4, "a 32-bit first word");
            std::memcpy(infoBlock, &word, sizeof word);
        }
        return exists ? c.initResult : kInitFailed;
    } catch (...) {
        return kInitFailed;
    }
}

int ZELMultiImage2File(int mode, const wchar_t* imageList, int language, int format, const wchar_t* outputPath)
{
    try {
        Control c = ReadControl();
        LONG call = InterlockedIncrement(&g_multiCalls);
        // The counter is already incremented, so the first call is 1 and takes item 0. With
        // doc_results=0,3 the calls return 0, 3 and from then on 0.
        int result = call <= static_cast<LONG>(c.docResults.size()) ? c.docResults[call - 1] : 0;
        // Journalled before the sleep and the write, so a call that is cut short there still
        // leaves its line.
        Journal("multi\tmode=" + std::to_string(mode) + "\tlanguage=" + std::to_string(language) + "\tformat=" +
                std::to_string(format) + "\toutput=" + Utf8(outputPath) + "\timages=" + Utf8(imageList));
        if (c.docSleepMs) Sleep(c.docSleepMs);
        // A file that could not be written is a failed document, whatever the control file says.
        if (c.writeOutput &&
            (!outputPath || !*outputPath || !WriteWholeFile(outputPath, OutputFor(format, SplitImages(imageList)))))
            return kWriteFailed;
        return result;
    } catch (...) {
        return -1;
    }
}

// Bound by the plug-in but never called.
int ZELImage2File() { return 0; }
int ZELImage2String() { return 0; }
int ZELArSetImage() { return 0; }
int ZELArGetSize() { return 0; }
int ZELArGetBuf() { return 0; }

} // extern "C"
