// Real scans: Pagenta.exe, the plug-in, the reference adaptor and build/native's recogniser over
// Tesseract, on pages rendered at build time (bin\testpages). Each test recognises a few pages.
#include "ReferenceFixture.h"
#include "DesktopLog.h"
#include "Guard.h"
#include "SettingsSchema.h"

using namespace testing_support;
using namespace reference_tests;

namespace {

const int kText = 0, kPdf = 1, kRtf = 2, kExcel = 3;
// The code the plug-in passes for "no language": the configuration's default-language.
const int kDefaultLanguage = 0;

std::string Recogniser() { return kOcrBridge; }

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
        StoreSettings(format, 0, kDefaultLanguage);
        ExpectScanned(Scan({ page }, { dir.File("scan.") }));
        std::string text = format == kText ? ReadTextFile(dir.File("scan.txt")) : ReadBack("pdf", dir.File("scan.pdf"));
        EXPECT_EQ("", Joined(MissingWords(PageText("english"), text))) << text;
    }
    EXPECT_EQ(0u, HiddenFiles(dir.Path()).size());
}

TEST_F(ReferenceEngineTest, GroupingByNPagesPutsTheRightPagesIntoEachDocument)
{
    WriteConfig(EngineConfigText(Recogniser(), "eng"));
    StoreSettings(kText, 2, kDefaultLanguage);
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
    StoreSettings(kText, 0, kDefaultLanguage);
    ExpectScanned(Scan({ folder + "\\Seite 1.png" }, { folder + "\\Ergebnis." }));
    ASSERT_TRUE(FileExists(folder + "\\Ergebnis.txt")) << "Wine maps non-ASCII names only in a UTF-8 locale";
    EXPECT_EQ("", Joined(MissingWords(PageText("english"), ReadTextFile(folder + "\\Ergebnis.txt"))));
}

TEST_F(ReferenceEngineTest, EachLanguageCodeIsReadInItsLanguageOrFailsItsDocument)
{
    log_tests::DesktopLog log;
    log.Create();
    WriteConfig(EngineConfigText(Recogniser(), "deu", "language 1 = English, eng\nlanguage 6 = Russian, rus\n"));
    // code  page      its words all read  document written
    const struct { int code; const char* page; bool allWords; bool written; } cases[] = {
        { 9, "german", true, true },    // no code the plug-in passes (it passes 0): the default, German
        { 1, "german", false, true },   // English, seen to read "Prüfer" as "Prufer": the control that the rows differ
        { 6, "russian", true, true },   // a code of the table reaches Tesseract as its language
        { 5, "german", false, false },  // a code from 1 to 7 that the table lacks: no other language instead
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        DeleteFileA(dir.File("scan.txt").c_str());
        StoreSettings(kText, 0, c.code);
        HostRun run = Scan({ PageImage(c.page) }, { dir.File("scan.") });
        EXPECT_EQ(c.written ? 0u : 1u, run.process.exitCode) << run.process.output;
        ASSERT_EQ(c.written, FileExists(dir.File("scan.txt")));
        if (!c.written) continue;
        std::string text = ReadTextFile(dir.File("scan.txt"));
        EXPECT_EQ(c.allWords, MissingWords(PageText(c.page), text).empty()) << text;
    }
    EXPECT_NE(std::string::npos, EngineLog().find("scan.txt: language code 5 is not in ReferenceEngine.conf"))
        << EngineLog();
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
    StoreSettings(kText, 1, kDefaultLanguage);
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
    // Support staff find the reason in the engine's log.
    EXPECT_NE(std::string::npos, EngineLog().find("cannot read the image page 1 (" + Unix(broken) + ")")) << EngineLog();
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

    StoreSettings(kExcel, 0, kDefaultLanguage);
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
        StoreSettings(kText, 0, kDefaultLanguage);
        ExpectScanned(Scan(pages, { dir.File("scan.") }));
        text[run] = ReadTextFile(dir.File("scan.txt"));
    }
    EXPECT_EQ(4u, Pages(text[0]).size()) << text[0];
    EXPECT_EQ(text[0], text[1]);
}

// What the page kinds of tools/layout-page.sh need, scanned one page per document.
TEST_F(ReferenceEngineTest, TurnedPagesAreReadAndStoredUpright)
{
    WriteConfig(EngineConfigText(Recogniser(), "eng"));
    StoreSettings(kPdf, 1, kDefaultLanguage);
    const std::vector<std::string> pages = { PageImage("layout-table-90"), PageImage("layout-table-180"),
                                             PageImage("layout-table-270"), PageImage("layout-table") };
    ExpectScanned(Scan(pages, { dir.File("90."), dir.File("180."), dir.File("270."), dir.File("0.") }));
    std::vector<std::string> upright;
    for (const char* name : { "0", "90", "180", "270" }) {
        SCOPED_TRACE(name);
        const std::string pdf = dir.File(std::string(name) + ".pdf");
        std::string text = ReadBack("pdf", pdf);
        // The words of the upright page, all of them (Tesseract drops two lone numbers of its table).
        if (upright.empty()) {
            upright = Words(text);
            EXPECT_EQ("7 3", Joined(MissingWords(PageText("layout-table"), text))) << text;
        }
        EXPECT_EQ(Joined(upright), Joined(Words(text)));
        // The page in the PDF is the upright one: A5 landscape, as the table page was rendered,
        // and pixel for pixel the rendered page (compare prints the count of differing pixels).
        std::string size = LinuxOutput("pdfinfo {} | sed -n 's/^Page size: *//p'", pdf);
        EXPECT_EQ(0u, size.find("595.2 x 420.96 pts")) << size;
        const std::string image = Unix(dir.File(std::string("image-") + name));
        std::string differing = LinuxOutput("pdfimages -png {} '" + image + "' && compare -metric AE '" + image +
                                                "-000.png' '" + Unix(PageImage("layout-table")) + "' null: 2>&1 && echo",
                                            pdf);
        EXPECT_EQ("0\n", differing);
    }
}

TEST_F(ReferenceEngineTest, EveryFrameOfATiffIsAPageOfTheDocument)
{
    WriteConfig(EngineConfigText(Recogniser(), "eng"));
    const std::string tiff = BinDir() + "\\testpages\\three-frames.tif";
    // A TIFF of three frames, then a page of its own: four pages, in order, in text and PDF.
    const std::vector<std::string> order = { "alpha", "bravo", "charlie", "english" };
    for (int format : { kText, kPdf }) {
        SCOPED_TRACE(format);
        StoreSettings(format, 0, kDefaultLanguage);
        ExpectScanned(Scan({ tiff, PageImage("english") }, { dir.File("scan.") }));
        std::vector<std::string> pages =
            Pages(format == kText ? ReadTextFile(dir.File("scan.txt")) : ReadBack("pdf", dir.File("scan.pdf")));
        // pdftotext ends the last page with a form feed too.
        if (format == kPdf && !pages.empty() && pages.back().empty()) pages.pop_back();
        ASSERT_EQ(order.size(), pages.size());
        for (size_t i = 0; i < order.size(); ++i)
            EXPECT_EQ("", Joined(MissingWords(PageText(order[i]), pages[i]))) << "page " << i + 1 << ": " << pages[i];
    }
}

namespace {

// Text with every run of white space as one space.
std::string Flat(const std::string& text)
{
    std::string out;
    for (char c : text) {
        bool space = c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f';
        if (space) {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += c;
        }
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

} // namespace

TEST_F(ReferenceEngineTest, AGreyPageOfTwoColumnsIsReadColumnByColumn)
{
    WriteConfig(EngineConfigText(Recogniser(), "eng"));
    StoreSettings(kText, 0, kDefaultLanguage);
    ExpectScanned(Scan({ PageImage("layout-grey") }, { dir.File("scan.") }));
    const std::string text = Flat(ReadTextFile(dir.File("scan.txt")));
    // Each paragraph whole and in reading order: read across both columns, the lines of the
    // left column alternate with those of the right one.
    std::string rendered = PageText("layout-grey");
    size_t at = 0, start = 0;
    int paragraphs = 0;
    while (start < rendered.size()) {
        size_t end = rendered.find("\n\n", start);
        if (end == std::string::npos) end = rendered.size();
        const std::string paragraph = Flat(rendered.substr(start, end - start));
        start = end + 2;
        if (paragraph.empty()) continue;
        ++paragraphs;
        size_t found = text.find(paragraph, at);
        EXPECT_NE(std::string::npos, found) << "not whole, or out of order: " << paragraph << "\nin: " << text;
        if (found != std::string::npos) at = found + paragraph.size();
    }
    EXPECT_EQ(4, paragraphs);
}

TEST_F(ReferenceEngineTest, ATablePageGivesItsRowsInTheWorkbook)
{
    WriteConfig(EngineConfigText(Recogniser(), "eng"));
    StoreSettings(kExcel, 0, kDefaultLanguage);
    ExpectScanned(Scan({ PageImage("layout-table") }, { dir.File("scan.") }));
    std::string cells = ReadBack("cells", dir.File("scan.xls"));
    // The layout reads this table column by column and drops its lone numbers; the workbook has
    // it row by row (sheet, row, column, type, value), after the paragraph above it.
    for (const char* cell : { "Page 1\t1\t1\ts\tMonthly returns of the eastern depot", "Page 1\t4\t4\ts\tOpen",
                              "Page 1\t5\t1\ts\tDamaged", "Page 1\t5\t2\tn\t1420", "Page 1\t5\t4\tn\t12",
                              "Page 1\t6\t1\ts\tWrong item", "Page 1\t6\t3\tn\t22.4", "Page 1\t6\t4\tn\t7",
                              "Page 1\t7\t1\ts\tLate", "Page 1\t7\t4\tn\t3", "Page 1\t8\t4\tn\t1",
                              "Page 1\t9\t1\ts\tReturns fell in February after the new packing tables were installed." }) {
        EXPECT_NE(std::string::npos, cells.find(std::string(cell) + "\n")) << cell << " in\n" << cells;
    }
}

TEST_F(ReferenceEngineTest, TickedPdfABoxGivesPdfAWithTheSameTextLayer)
{
    PdfaLibraryKey pdfa;
    pdfa.Name(BinDir() + "\\reference\\PdfAConverter.dll");
    WriteConfig(EngineConfigText(Recogniser(), "eng"));
    StoreSettings(kPdf, 0, kDefaultLanguage);
    // ticked  what the host prints about it  markers
    const struct { DWORD ticked; const char* line; std::string markers; } cases[] = {
        { 0, nullptr, "pdfaid:part none\npdfaid:conformance none\noutput intent: none\nfonts embedded: all of 1\n"
                      "encrypted: no\nqpdf --check: clean\n" },
        { 1, ": PDF/A-2b", "pdfaid:part 2\npdfaid:conformance B\noutput intent GTS_PDFA1 with an ICC profile (N 3)\n"
                           "fonts embedded: all of 1\nencrypted: no\nqpdf --check: clean\n" },
    };
    std::string layers[2];
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ticked);
        pluginKey.SetDWord(kPrivateKeyName, settings_schema::kPdfA.name, c.ticked);
        HostRun run = Scan({ PageImage("english"), PageImage("alpha") }, { dir.File("scan.") });
        ExpectScanned(run);
        std::vector<std::string> said = run.Lines("pdfa ");
        if (c.line) {
            ASSERT_EQ(1u, said.size()) << run.process.output;
            EXPECT_EQ("pdfa " + dir.File("scan.pdf") + c.line, said[0]);
        } else {
            EXPECT_EQ(0u, said.size()) << run.process.output;
        }
        EXPECT_EQ(c.markers, LinuxOutput(std::string("/usr/bin/python3 ") + kPdfAMarkers + " {}", dir.File("scan.pdf")));
        // The check's verdict, which the bench and the main job go by: a plain PDF fails it.
        EXPECT_EQ(c.ticked ? "0\n" : "1\n",
                  LinuxOutput(std::string("/usr/bin/python3 ") + kPdfAMarkers + " --check {} >/dev/null 2>&1; echo $?",
                              dir.File("scan.pdf")));
        // The title survives the conversion, in the document information and in the XMP metadata.
        EXPECT_EQ("scan.pdf\n", LinuxOutput("pdfinfo {} | sed -n 's/^Title: *//p'", dir.File("scan.pdf")));
        if (c.ticked) {
            EXPECT_NE(std::string::npos,
                      LinuxOutput("pdfinfo -meta {}", dir.File("scan.pdf")).find("<rdf:li xml:lang='x-default'>scan.pdf<"));
        }
        layers[c.ticked] = ReadBack("pdf", dir.File("scan.pdf"));
        EXPECT_EQ(0u, HiddenFiles(dir.Path()).size());
    }
    EXPECT_EQ(Words(layers[0]), Words(layers[1])) << "the text layer changed:\n" << layers[0] << "\n--\n" << layers[1];
    EXPECT_FALSE(Words(layers[0]).empty());

    // A name Ghostscript cannot take as a title still gives PDF/A, untitled.
    HostRun run = Scan({ PageImage("alpha") }, { dir.File("scan (2).") });
    ExpectScanned(run);
    EXPECT_EQ(1u, run.Lines("pdfa ").size()) << run.process.output;
    EXPECT_EQ(cases[1].markers, LinuxOutput(std::string("/usr/bin/python3 ") + kPdfAMarkers + " {}", dir.File("scan (2).pdf")));
    EXPECT_EQ("", LinuxOutput("pdfinfo {} | sed -n 's/^Title: *//p'", dir.File("scan (2).pdf")));
}

TEST_F(ReferenceEngineTest, APageThatRunsOutOfTimeNamesItselfInTheEngineLog)
{
    // Nothing per million pixels and at least a thousandth of a second: no page can make it.
    WriteConfig(EngineConfigText(Recogniser(), "eng", "deadline-per-megapixel = 0\ndeadline-minimum = 0.001\n"));
    StoreSettings(kText, 0, kDefaultLanguage);
    HostRun run = Scan({ PageImage("english") }, { dir.File("scan.") });
    EXPECT_EQ(1u, run.process.exitCode) << run.process.output;
    EXPECT_FALSE(FileExists(dir.File("scan.txt")));
    const std::string expected = "page 1 (" + Unix(PageImage("english")) + ") ran out of time: its deadline of 1 ms for "
                                 "2480x900 pixels passed";
    EXPECT_NE(std::string::npos, EngineLog().find(Unix(dir.File("scan.txt")) + ": " + expected)) << EngineLog();
}
