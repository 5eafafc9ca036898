// The PDF/A library on its own: names Ghostscript would read as patterns, and a host that ends
// during the conversion.
#include "ReferenceFixture.h"
#include "Guard.h"
#include "PdfALibrary.h"
#include <cstdio>

using namespace testing_support;
using namespace reference_tests;

namespace {

// The files of a folder (the fixture's host and engine folders are folders).
std::vector<std::wstring> FolderFiles(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW fd;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &fd);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(fd.cFileName);
    } while (FindNextFileW(find, &fd));
    FindClose(find);
    return names;
}

class PdfALibraryTest : public ReferenceEngineTest
{
protected:
    std::wstring Folder() const { return Wide(dir.Path()); }
    std::string UnixOf(const std::wstring& path) const
    {
        std::string unix;
        EXPECT_TRUE(wine.ToUnix(path, unix));
        return unix;
    }
    // A recognised PDF of the pages at path, written by the recogniser.
    void Recognise(const std::wstring& path, const std::vector<std::string>& pages) const
    {
        std::vector<std::string> argv = { kOcrBridge, "eng", "pdf", UnixOf(path) };
        for (const std::string& page : pages) argv.push_back(Unix(page));
        ASSERT_EQ(0u, wine.Run(argv));
    }
    DWORD Check(const std::wstring& path) const
    {
        return wine.Run({ "/bin/sh", "-c", "exec /usr/bin/python3 \"$0\" --check \"$1\" >/dev/null 2>&1",
                          kPdfAMarkers, UnixOf(path) });
    }
    std::string Text(const std::wstring& path) const
    {
        const std::wstring text = Folder() + L"\\text.out";
        DeleteFileW(text.c_str());
        EXPECT_EQ(0u, wine.Run({ "/usr/bin/pdftotext", UnixOf(path), UnixOf(text) }));
        HANDLE h = CreateFileW(text.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        std::string content;
        char buffer[4096];
        DWORD got = 0;
        while (h != INVALID_HANDLE_VALUE && ReadFile(h, buffer, sizeof buffer, &got, nullptr) && got)
            content.append(buffer, got);
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
        DeleteFileW(text.c_str());
        return content;
    }
};

} // namespace

TEST_F(PdfALibraryTest, EveryNameGivesPdfAInPlaceAndNothingBeside)
{
    ModuleGuard library(LoadLibraryA((BinDir() + "\\reference\\PdfAConverter.dll").c_str()));
    ASSERT_TRUE(library);
    auto convert = reinterpret_cast<PFN_PdfAConvert>(reinterpret_cast<void*>(GetProcAddress(library.Get(), kPdfAConvertName)));
    ASSERT_TRUE(convert);
    // Four pages: more than one range of pages where the machine has two processors or more.
    const std::wstring plain = Folder() + L"\\plain.pdf";
    Recognise(plain, { PageImage("english"), PageImage("alpha"), PageImage("bravo"), PageImage("charlie") });
    const std::string words = Text(plain);
    ASSERT_FALSE(Words(words).empty());
    ASSERT_NE(0u, Check(plain)) << "a plain PDF passed for PDF/A";

    // % is Ghostscript's page-number pattern in an output name; brackets, braces and # mean
    // something to shells and PostScript; a Cyrillic name must reach Ghostscript as UTF-8.
    const wchar_t* const names[] = { L"Rabatt 10% und mehr.pdf", L"100%.pdf", L"50% off [draft] {x} #z.pdf",
                                     L"\u0441\u0447\u0451\u0442.pdf", L"%d %s %%.pdf" };
    for (const wchar_t* name : names) {
        const std::wstring file = Folder() + L"\\" + name;
        SCOPED_TRACE(UnixOf(file));
        ASSERT_TRUE(CopyFileW(plain.c_str(), file.c_str(), FALSE));
        char reason[512] = "";
        EXPECT_EQ(kPdfAOk, convert(file.c_str(), file.c_str(), reason, sizeof reason)) << reason;
        EXPECT_EQ(0u, Check(file)) << "not PDF/A-2b";
        EXPECT_EQ(Words(words), Words(Text(file)));
        // Only the two files: no per-page files, no partial.
        std::vector<std::wstring> left = FolderFiles(Folder());
        EXPECT_EQ(2u, left.size());
        for (const std::wstring& n : left) EXPECT_TRUE(n == L"plain.pdf" || n == name) << UnixOf(n);
        DeleteFileW(file.c_str());
    }
}

TEST_F(PdfALibraryTest, AHostThatEndsDuringTheConversionTakesGhostscriptAndThePartialAlong)
{
    // A long document: 1500 copies of one page, seconds of Ghostscript's work.
    const std::wstring one = Folder() + L"\\one.pdf", big = Folder() + L"\\big.pdf";
    Recognise(one, { PageImage("english") });
    std::string pages;
    for (int i = 0; i < 1500; ++i) pages += i ? ",1" : "1";
    ASSERT_EQ(0u, wine.Run({ "/usr/bin/qpdf", "--empty", "--pages", UnixOf(one), pages, "--", UnixOf(big) }));
    const std::string bigUnix = UnixOf(big);

    std::string command = "\"" + BinDir() + "\\PdfAHost.exe\" \"" + BinDir() + "\\reference\\PdfAConverter.dll\" \"" +
                          dir.File("big.pdf") + "\" \"" + dir.File("big.pdf") + "\"";
    HandleGuard process(StartProcess(command));
    ASSERT_TRUE(process.Valid()) << command;

    // Running Ghostscript for this input: any process whose command line names it.
    const std::vector<std::string> running = {
        "/bin/sh", "-c", "for f in /proc/[0-9]*/cmdline; do tr '\\0' '\\n' <\"$f\" 2>/dev/null | grep -qxF -- \"$0\" && "
                         "tr '\\0' '\\n' <\"$f\" | grep -qx /usr/bin/gs && exit 0; done; exit 1",
        bigUnix };
    const bool started = WaitFor([&] { return wine.Run(running) == 0; }, 60000);
    EXPECT_TRUE(started) << "Ghostscript did not start";
    TerminateProcess(process.Get(), 9);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process.Get(), 20000));
    const ULONGLONG ended = GetTickCount64();
    const bool gone = WaitFor([&] { return wine.Run(running) != 0; }, 20000);
    std::printf("[ kill ] Ghostscript ended %llu ms after its host\n", static_cast<unsigned long long>(GetTickCount64() - ended));
    EXPECT_TRUE(gone) << "Ghostscript runs on without its host";
    // The partial goes too, and the input stays as it was: plain.
    EXPECT_TRUE(WaitFor([&] { return !FileExists(dir.File("big.pdf.pdfa-partial")); }, 5000));
    EXPECT_NE(0u, Check(big));
    EXPECT_EQ("1500\n", LinuxOutput("qpdf --show-npages {}", dir.File("big.pdf")));
}
