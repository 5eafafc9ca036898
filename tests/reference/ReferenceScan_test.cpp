// Real scans: Pagenta.exe, the plug-in, the reference adaptor and build/native's recogniser over
// Tesseract, on pages rendered at build time (bin\testpages). Each test recognises a few pages.
#include "ReferenceFixture.h"
#include "DesktopLog.h"
#include "Guard.h"

using namespace testing_support;
using namespace reference_tests;

namespace {

const int kText = 0, kPdf = 1, kRtf = 2, kExcel = 3;

std::string Recogniser() { return kOcrBridge; }

// The files of a folder whose names start with a dot: the recogniser's temporary files.
std::vector<std::string> HiddenFiles(const std::string& folder)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA fd;
    FindHandleGuard find(FindFirstFileA((folder + "\\.*").c_str(), &fd));
    if (!find) return names;
    do {
        std::string n = fd.cFileName;
        if (n != "." && n != "..") names.push_back(n);
    } while (FindNextFileA(find.Get(), &fd));
    return names;
}

std::vector<std::string> Pages(const std::string& text)
{
    std::vector<std::string> pages;
    size_t pos = 0;
    while (true) {
        size_t ff = text.find('\f', pos);
        pages.push_back(text.substr(pos, ff == std::string::npos ? std::string::npos : ff - pos));
        if (ff == std::string::npos) break;
        pos = ff + 1;
    }
    return pages;
}

std::string Joined(const std::vector<std::string>& words)
{
    std::string s;
    for (const std::string& w : words) s += (s.empty() ? "" : " ") + w;
    return s;
}

void ExpectScanned(const HostRun& run)
{
    EXPECT_EQ(0u, run.process.exitCode) << run.process.output;
    EXPECT_EQ((std::vector<std::string>{ "apiInit -> 1" }), run.Lines("apiInit")) << run.process.output;
    EXPECT_EQ((std::vector<std::string>{ "apiOcr -> 1" }), run.Lines("apiOcr")) << run.process.output;
}

} // namespace

TEST_F(ReferenceEngineTest, TextAndPdfHoldTheRenderedWords)
{
    WriteConfig(EngineConfigText(Recogniser(), "eng"));
    const std::string page = PageImage("english");
    for (int format : { kText, kPdf }) {
        SCOPED_TRACE(format);
        StoreSettings(format, 0, 1);
        ExpectScanned(Scan({ page }, { dir.File("scan.") }));
        std::string text = format == kText ? ReadTextFile(dir.File("scan.txt")) : ReadBack("pdf", dir.File("scan.pdf"));
        EXPECT_EQ("", Joined(MissingWords(PageText("english"), text))) << text;
    }
    EXPECT_EQ(0u, HiddenFiles(dir.Path()).size());
}

TEST_F(ReferenceEngineTest, GroupingByNPagesPutsTheRightPagesIntoEachDocument)
{
    WriteConfig(EngineConfigText(Recogniser(), "eng"));
    StoreSettings(kText, 2, 1);
    ExpectScanned(Scan({ PageImage("alpha"), PageImage("bravo"), PageImage("charlie") },
                       { dir.File("first."), dir.File("second.") }));
    // document  its pages, in order
    const struct { const char* file; std::vector<std::string> pages; } cases[] = {
        { "first.txt", { "alpha", "bravo" } },
        { "second.txt", { "charlie" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::vector<std::string> pages = Pages(ReadTextFile(dir.File(c.file)));
        ASSERT_EQ(c.pages.size(), pages.size()) << ReadTextFile(dir.File(c.file));
        for (size_t i = 0; i < pages.size(); ++i)
            EXPECT_EQ("", Joined(MissingWords(PageText(c.pages[i]), pages[i]))) << "page " << i << ": " << pages[i];
    }
}

TEST_F(ReferenceEngineTest, NonAsciiFolderForPagesAndOutput)
{
    const std::string name = NonAsciiFolderName();
    if (name.empty()) GTEST_SKIP() << "the ANSI code page " << GetACP() << " has no a, o, u with umlauts";
    const std::string folder = dir.MakeDir(name);
    ASSERT_TRUE(CopyFileA(PageImage("english").c_str(), (folder + "\\Seite 1.png").c_str(), FALSE));
    WriteConfig(EngineConfigText(Recogniser(), "eng"));
    StoreSettings(kText, 0, 1);
    ExpectScanned(Scan({ folder + "\\Seite 1.png" }, { folder + "\\Ergebnis." }));
    ASSERT_TRUE(FileExists(folder + "\\Ergebnis.txt")) << "Wine maps non-ASCII names only in a UTF-8 locale";
    EXPECT_EQ("", Joined(MissingWords(PageText("english"), ReadTextFile(folder + "\\Ergebnis.txt"))));
}

TEST_F(ReferenceEngineTest, AnUnknownLanguageCodeFallsBackToTheDefault)
{
    WriteConfig(EngineConfigText(Recogniser(), "deu", "language 1 = English, eng\n"));
    // code  German words all read
    const struct { int code; bool allWords; } cases[] = {
        { 7, true },   // not in the table: the default, German
        { 1, false },  // English, seen to read "Prüfer" as "Prufer": the control that the rows differ
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        StoreSettings(kText, 0, c.code);
        ExpectScanned(Scan({ PageImage("german") }, { dir.File("scan.") }));
        std::string text = ReadTextFile(dir.File("scan.txt"));
        EXPECT_EQ(c.allWords, MissingWords(PageText("german"), text).empty()) << text;
    }
}

TEST_F(ReferenceEngineTest, InitialiseShowsTheFailureWhenTheEngineCannotStart)
{
    // configuration                                                       why
    const struct { std::string config; const char* why; } cases[] = {
        { EngineConfigText("/nonexistent/ocr-bridge", "eng"), "no recogniser there" },
        { EngineConfigText(Recogniser(), "zzz"), "no language data for the default" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        WriteConfig(c.config);
        HostRun run = Init();
        EXPECT_EQ((std::vector<std::string>{ "apiInit -> 0" }), run.Lines("apiInit")) << run.process.output;
        EXPECT_EQ((std::vector<std::string>{ "Initial Engine Fail." }), run.boxes);
    }
}

TEST_F(ReferenceEngineTest, AnUnreadablePageFailsItsDocumentOnly)
{
    log_tests::DesktopLog log;
    log.Create();
    WriteConfig(EngineConfigText(Recogniser(), "eng"));
    StoreSettings(kText, 1, 1);
    const std::string broken = dir.File("broken.png");
    WriteTextFile(broken, "not an image\n");
    HostRun run = Scan({ broken, PageImage("english") }, { dir.File("a."), dir.File("b.") });
    // The host fails a run that left a document without its file; the plug-in went on to the next.
    EXPECT_EQ(1u, run.process.exitCode) << run.process.output;
    EXPECT_EQ((std::vector<std::string>{ "apiOcr -> 1" }), run.Lines("apiOcr")) << run.process.output;
    EXPECT_EQ((std::vector<std::string>{ "ocr: document 1 has no output file " + dir.File("a.txt") }),
              run.Lines("ocr: document")) << run.process.output;

    EXPECT_FALSE(FileExists(dir.File("a.txt")));
    EXPECT_EQ(0u, HiddenFiles(dir.Path()).size()) << "a partial file was left";
    std::vector<std::string> failed;
    for (const std::string& l : log.LinesOf("apiOcr"))
        if (l.find("[LINE:0567]") != std::string::npos) failed.push_back(l.substr(l.find("LOG:")));
    EXPECT_EQ((std::vector<std::string>{ "LOG:0 nExportNum convert fail.." }), failed) << log.Read();
    ASSERT_TRUE(FileExists(dir.File("b.txt")));
    EXPECT_EQ("", Joined(MissingWords(PageText("english"), ReadTextFile(dir.File("b.txt")))));
}

TEST_F(ReferenceEngineTest, RtfAndWorkbookReadBackByRealReaders)
{
    WriteConfig(EngineConfigText(Recogniser(), "eng", "language 2 = German, deu\n"));
    StoreSettings(kRtf, 0, 2);
    ExpectScanned(Scan({ PageImage("german"), PageImage("english") }, { dir.File("scan.") }));
    std::vector<std::string> pages = Pages(ReadBack("rtf", dir.File("scan.rtf")));
    ASSERT_EQ(2u, pages.size()) << "a page break between the pages";
    EXPECT_EQ("", Joined(MissingWords(PageText("german"), pages[0]))) << pages[0];
    EXPECT_EQ("", Joined(MissingWords(PageText("english"), pages[1]))) << pages[1];

    StoreSettings(kExcel, 0, 1);
    ExpectScanned(Scan({ PageImage("table") }, { dir.File("scan.") }));
    std::string cells = ReadBack("cells", dir.File("scan.xls"));
    // sheet TAB row TAB column TAB type TAB value, rows as the page shows them
    for (const char* cell : { "Page 1\t1\t1\ts\tStock by region", "Page 1\t2\t1\ts\tRegion", "Page 1\t2\t2\ts\tParcels",
                              "Page 1\t3\t1\ts\tNorth", "Page 1\t3\t2\tn\t1250", "Page 1\t3\t3\tn\t41.5",
                              "Page 1\t4\t2\tn\t980", "Page 1\t4\t3\tn\t32.5" }) {
        EXPECT_NE(std::string::npos, cells.find(std::string(cell) + "\n")) << cell << " in\n" << cells;
    }
}

TEST_F(ReferenceEngineTest, ParallelAndSerialRunsGiveIdenticalText)
{
    const std::vector<std::string> pages = { PageImage("alpha"), PageImage("english"), PageImage("bravo"),
                                             PageImage("charlie") };
    std::string text[2];
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        // One worker, then one per page (four threads even on one processor).
        WriteConfig(EngineConfigText(Recogniser(), "eng", run == 0 ? "jobs = 1\n" : "jobs = 4\n"));
        StoreSettings(kText, 0, 1);
        ExpectScanned(Scan(pages, { dir.File("scan.") }));
        text[run] = ReadTextFile(dir.File("scan.txt"));
    }
    EXPECT_EQ(4u, Pages(text[0]).size()) << text[0];
    EXPECT_EQ(text[0], text[1]);
}
