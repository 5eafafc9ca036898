// apiOcr's documents as the adaptor stand-in receives them: grouping of pages, output paths,
// format and language codes, text conversion, and the documents that must never reach it.
#include "ConversionFixture.h"
#include "ProgressWatcher.h"
#include "DesktopLog.h"
#include <cstdint>
#include <algorithm>
#include <cstring>

using namespace testing_support;
using namespace conversion_tests;

namespace {

struct GroupingCase
{
    const char* name;
    int images;
    int pagesPerDoc;
    int outputs;
    std::vector<std::vector<int>> documents; // the page numbers each adaptor call receives
};

class Grouping : public ConversionTest, public testing::WithParamInterface<GroupingCase>
{
};

// name                          images  N  outputs  pages of each document
const GroupingCase kGroupingCases[] = {
    { "FiveImagesTwoPerDocumentThreeOutputs", 5, 2, 3, { { 0, 1 }, { 2, 3 }, { 4 } } },
    { "FiveImagesTwoPerDocumentFourOutputs", 5, 2, 4, { { 0, 1 }, { 2, 3 }, { 4 }, {} } },
    { "FiveImagesAllPagesTwoOutputs", 5, 0, 2, { { 0, 1, 2, 3, 4 }, { 0, 1, 2, 3, 4 } } },
    { "SevenImagesThreePerDocumentCutAtTheEnd", 7, 3, 3, { { 0, 1, 2 }, { 3, 4, 5 }, { 6 } } },
    { "NoOutputs", 5, 2, 0, {} },
};

} // namespace

TEST_P(Grouping, HandsEachDocumentItsPagesAsACommaTerminatedList)
{
    const GroupingCase& c = GetParam();
    StoreSettings({ 0, c.pagesPerDoc, 0 });
    ASSERT_EQ(1, Init());
    std::vector<std::string> images = PageImages(dir.Path(), c.images);
    std::vector<std::string> outputs;
    for (int i = 0; i < c.outputs; ++i) outputs.push_back(dir.File("doc" + std::to_string(i) + "."));

    EXPECT_EQ(1, Ocr(images, outputs));

    std::vector<AdaptorCall> calls = Documents();
    ASSERT_EQ(c.documents.size(), calls.size());
    for (size_t i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE("document " + std::to_string(i));
        std::vector<std::string> pages;
        for (int k : c.documents[i]) pages.push_back(images[k]);
        EXPECT_EQ(1, calls[i].Number("mode"));
        EXPECT_EQ(ExpectedList(pages), calls[i].Get("images"));
        EXPECT_EQ(Utf8FromAnsi(outputs[i] + "txt"), calls[i].Get("output"));
        EXPECT_TRUE(FileExists(outputs[i] + "txt"));
    }
    // The progress thread has ended and taken its window with it.
    EXPECT_EQ(nullptr, FindProgressWindow());
}

INSTANTIATE_TEST_SUITE_P(Conversion, Grouping, testing::ValuesIn(kGroupingCases),
                         [](const testing::TestParamInfo<GroupingCase>& info) { return std::string(info.param.name); });

namespace {

struct FormatCase
{
    int format;
    const char* extension;
    int engineCode;
};

class Formats : public ConversionTest, public testing::WithParamInterface<FormatCase>
{
};

// format index  extension  engine format code
const FormatCase kFormatCases[] = { { 0, "txt", 0 }, { 1, "pdf", 3 }, { 2, "rtf", 1 }, { 3, "xls", 2 } };

} // namespace

TEST_P(Formats, AppendTheExtensionToTheOutputAndPassTheEngineCode)
{
    const FormatCase& c = GetParam();
    StoreSettings({ c.format, 0, 0 });
    ASSERT_EQ(1, Init());
    std::vector<std::string> images = PageImages(dir.Path(), 2);

    EXPECT_EQ(1, Ocr(images, { "C:\\Scan\\doc.", dir.File("real.") }));

    std::vector<AdaptorCall> calls = Documents();
    ASSERT_EQ(2u, calls.size());
    EXPECT_EQ(std::string("C:\\Scan\\doc.") + c.extension, calls[0].Get("output"));
    for (const AdaptorCall& call : calls) EXPECT_EQ(c.engineCode, call.Number("format"));
    EXPECT_TRUE(FileExists(dir.File(std::string("real.") + c.extension)));
}

INSTANTIATE_TEST_SUITE_P(Conversion, Formats, testing::ValuesIn(kFormatCases),
                         [](const testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.extension); });

namespace {

struct LanguageCase
{
    const char* name;
    int stored;
    int passed;
};

class Languages : public ConversionTest, public testing::WithParamInterface<LanguageCase>
{
};

// stored engine code   code passed to the adaptor
const LanguageCase kLanguageCases[] = {
    { "Zero", 0, 0 }, { "One", 1, 1 }, { "Seven", 7, 7 }, { "Eight", 8, 0 }, { "Nine", 9, 0 }, { "MinusOne", -1, 0 },
};

} // namespace

TEST_P(Languages, PassOneToSevenAndZeroForEveryOtherCode)
{
    const LanguageCase& c = GetParam();
    StoreSettings({ 0, 0, c.stored });
    ASSERT_EQ(1, Init());
    EXPECT_EQ(1, Ocr(PageImages(dir.Path(), 1), { dir.File("doc.") }));
    std::vector<AdaptorCall> calls = Documents();
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(c.passed, calls[0].Number("language"));
}

INSTANTIATE_TEST_SUITE_P(Conversion, Languages, testing::ValuesIn(kLanguageCases),
                         [](const testing::TestParamInfo<LanguageCase>& info) { return std::string(info.param.name); });

namespace {

class ThreadLocale
{
public:
    explicit ThreadLocale(LCID lcid) : m_previous(GetThreadLocale()) { if (lcid) SetThreadLocale(lcid); }
    ~ThreadLocale() { SetThreadLocale(m_previous); }
private:
    LCID m_previous;
};

} // namespace

TEST_F(ConversionTest, ConvertsPathsWithTheCallingThreadsAnsiCodePage)
{
    StoreSettings({ 0, 0, 0 });
    ASSERT_EQ(1, Init());
    struct Case { const char* name; LCID locale; UINT codePage; const char* ansi; const char* utf8; };
    const LCID russian = MAKELCID(MAKELANGID(LANG_RUSSIAN, SUBLANG_RUSSIAN_RUSSIA), SORT_DEFAULT);
    // thread locale       code page  ANSI bytes in the path        the same text in UTF-8
    const Case cases[] = {
        { "Western", 0, 1252, "Gr\xF6\xDF" "e \xE9t\xE9", "Gr\xC3\xB6\xC3\x9F" "e \xC3\xA9t\xC3\xA9" },
        { "Cyrillic", russian, 1251, "\xC0\xE1\xE2", "\xD0\x90\xD0\xB1\xD0\xB2" },
    };
    int checked = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ThreadLocale locale(c.locale);
        UINT threadCodePage = 0;
        GetLocaleInfoA(GetThreadLocale(), LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                       reinterpret_cast<char*>(&threadCodePage), sizeof threadCodePage);
        wchar_t probe[2] = L"";
        MultiByteToWideChar(CP_THREAD_ACP, 0, "\xC0", 2, probe, 2);
        wchar_t expectedProbe = c.codePage == 1251 ? L'\x0410' : L'\x00C0';
        if (threadCodePage != c.codePage || probe[0] != expectedProbe) {
            std::printf("skipped %s: the thread's ANSI code page is %u here, not %u\n", c.name, threadCodePage, c.codePage);
            continue;
        }
        DeleteFileA(adaptor.JournalPath().c_str());
        const std::string image = dir.File(std::string("page ") + c.ansi + ".png");
        const std::string output = "C:\\Scan\\" + std::string(c.ansi) + ".";
        EXPECT_EQ(1, Ocr({ image, image }, { output }));
        std::vector<AdaptorCall> calls = Documents();
        ASSERT_EQ(1u, calls.size());
        const std::string wide = dir.Path() + "\\page " + c.utf8 + ".png";
        EXPECT_EQ(wide + "," + wide + ",", calls[0].Get("images"));
        EXPECT_EQ(std::string("C:\\Scan\\") + c.utf8 + ".txt", calls[0].Get("output"));
        ++checked;
    }
    if (!checked) GTEST_SKIP() << "neither code page is the thread's here";
}

TEST_F(ConversionTest, GoesOnAfterAFailingDocument)
{
    StoreSettings({ 0, 1, 0 });
    adaptor.SetControl("doc_results=0,2,0\n");
    ASSERT_EQ(1, Init());
    std::vector<std::string> images = PageImages(dir.Path(), 3);
    std::vector<std::string> outputs = { dir.File("a."), dir.File("b."), dir.File("c.") };

    EXPECT_EQ(1, Ocr(images, outputs));

    std::vector<AdaptorCall> calls = Documents();
    ASSERT_EQ(3u, calls.size());
    for (size_t i = 0; i < calls.size(); ++i) EXPECT_EQ(ExpectedList({ images[i] }), calls[i].Get("images")) << i;
    EXPECT_TRUE(FileExists(dir.File("a.txt")));
    EXPECT_TRUE(FileExists(dir.File("c.txt")));
}

TEST_F(ConversionTest, NeverHandsOverAnOutputPathThatDoesNotFitItsBuffer)
{
    log_tests::DesktopLog log;
    log.Create();
    StoreSettings({ 0, 0, 0 });
    adaptor.SetControl("write_output=0\n");
    ASSERT_EQ(1, Init());
    // With "txt" appended: 259 characters fit the 260 units with the terminator, 260 do not.
    const std::string fits = "C:\\" + std::string(259 - 3 - 1 - 3, 'f') + ".";
    const std::string tooLong = "C:\\" + std::string(260 - 3 - 1 - 3, 'l') + ".";
    const std::string wayTooLong = "C:\\" + std::string(600, 'x') + ".";
    ASSERT_EQ(259u, (fits + "txt").size());

    EXPECT_EQ(1, Ocr(PageImages(dir.Path(), 1), { fits, tooLong, wayTooLong, "C:\\Scan\\last." }));

    std::vector<AdaptorCall> calls = Documents();
    ASSERT_EQ(2u, calls.size());
    EXPECT_EQ(fits + "txt", calls[0].Get("output"));
    EXPECT_EQ("C:\\Scan\\last.txt", calls[1].Get("output"));
    std::vector<std::string> failed;
    for (const std::string& l : log.LinesOf("apiOcr"))
        if (l.find("[LINE:0567]") != std::string::npos) failed.push_back(l.substr(l.find("LOG:") + 4));
    EXPECT_EQ((std::vector<std::string>{ "1 nExportNum convert fail..", "2 nExportNum convert fail.." }), failed);
}

TEST_F(ConversionTest, WithoutABoundAdaptorLogsEveryDocumentAsFailedAndEnds)
{
    log_tests::DesktopLog log;
    log.Create();
    ScratchKey emptyEngineRoot("none");
    OcrDescriptor* descriptor = nullptr;
    ASSERT_EQ(0, plugin.Slot<PFN_apiInit>(kSlotInit)(&descriptor, emptyEngineRoot.Key(), pluginKey.Key(), &host));

    EXPECT_EQ(1, Ocr(PageImages(dir.Path(), 2), { dir.File("a."), dir.File("b.") }));

    EXPECT_TRUE(Documents().empty());
    EXPECT_EQ(nullptr, FindProgressWindow());
    std::vector<std::string> lines = log.LinesOf("apiOcr");
    ASSERT_EQ(4u, lines.size()) << log.Read();
    EXPECT_NE(std::string::npos, lines[1].find("[LINE:0567] LOG:0 nExportNum convert fail..")) << lines[1];
    EXPECT_NE(std::string::npos, lines[3].find("[LINE:0567] LOG:1 nExportNum convert fail..")) << lines[3];
}

TEST_F(ConversionTest, NeverCallsAnAdaptorThatWasFreedAfterAFailedEngineStart)
{
    // The engine's failure asks for the adaptor to be freed: its entry fields are stale then.
    adaptor.SetControl("init_result=5\ninit_word=1\n");
    {
        MessageBoxWatcher boxes("Error");
        EXPECT_EQ(0, Init());
        std::vector<SeenBox> seen = boxes.Stop();
        ASSERT_EQ(1u, seen.size());
        EXPECT_EQ("Initial Engine Fail.", seen[0].text);
    }
    ASSERT_EQ(nullptr, GetModuleHandleA("ZELOCR.dll"));

    EXPECT_EQ(1, Ocr(PageImages(dir.Path(), 1), { dir.File("a.") }));
    EXPECT_TRUE(Documents().empty());
    EXPECT_EQ(nullptr, FindProgressWindow());
}

namespace {

// Reserves the address space but a few small holes, so that one large allocation fails while the
// small ones that a thread, a window and the log need still succeed. Wine shows much of the space
// as reserved for its own allocator, so the space is taken by asking for it, not by walking it.
class AddressSpaceSqueeze
{
public:
    explicit AddressSpaceSqueeze(int holes)
    {
        const SIZE_T kHole = 4 * 1024 * 1024;
        for (SIZE_T size : { SIZE_T(256) << 20, SIZE_T(64) << 20, SIZE_T(16) << 20, kHole }) {
            for (DWORD topDown : { DWORD(0), DWORD(MEM_TOP_DOWN) }) {
                while (void* r = VirtualAlloc(nullptr, size, MEM_RESERVE | topDown, PAGE_NOACCESS)) {
                    m_reserved.push_back(r);
                    if (size == kHole) m_holes.push_back(reinterpret_cast<uintptr_t>(r));
                }
            }
        }
        // Holes that touch no other hole: with the fragments beside them (each smaller than a
        // hole, or it would have been taken) no free piece reaches three holes' size.
        std::sort(m_holes.begin(), m_holes.end());
        uintptr_t lastFreed = 0;
        for (uintptr_t h : m_holes) {
            if (holes == 0) break;
            if (lastFreed && h <= lastFreed + kHole) continue;
            VirtualFree(reinterpret_cast<void*>(h), 0, MEM_RELEASE);
            m_reserved.erase(std::find(m_reserved.begin(), m_reserved.end(), reinterpret_cast<void*>(h)));
            lastFreed = h;
            --holes;
        }
    }
    ~AddressSpaceSqueeze() { Release(); }
    void Release()
    {
        for (void* r : m_reserved) VirtualFree(r, 0, MEM_RELEASE);
        m_reserved.clear();
    }
    // Whether a block of this size can still be had: tells a squeeze that did not take.
    static bool CanAllocate(SIZE_T bytes)
    {
        void* p = VirtualAlloc(nullptr, bytes, MEM_RESERVE, PAGE_NOACCESS);
        if (p) VirtualFree(p, 0, MEM_RELEASE);
        return p != nullptr;
    }
private:
    std::vector<void*> m_reserved;
    std::vector<uintptr_t> m_holes;
};

} // namespace

TEST_F(ConversionTest, EndsTheProgressThreadWhenATextConversionThrows)
{
    StoreSettings({ 0, 1, 0 });
    adaptor.SetControl("doc_sleep_ms=700\nwrite_output=0\n");
    ASSERT_EQ(1, Init());
    // The second document's page needs 32 MB in one piece as UTF-16, more than the squeeze leaves.
    CStringArray images, outputs;
    images.Add(dir.File("p0.png").c_str());
    {
        CString huge;
        const int length = 16 * 1024 * 1024;
        std::memset(huge.GetBuffer(length), 'i', length);
        huge.ReleaseBuffer(length);
        images.Add(huge);
    }
    outputs.Add(dir.File("a.").c_str());
    outputs.Add(dir.File("b.").c_str());

    ProgressWatcher watcher;
    bool threw = false;
    bool memory = false;
    {
        AddressSpaceSqueeze squeeze(16);
        ASSERT_FALSE(AddressSpaceSqueeze::CanAllocate(SIZE_T(32) << 20)) << "the squeeze left a large block";
        try {
            plugin.Slot<PFN_apiOcr>(kSlotOcr)(&images, &outputs);
        } catch (CException* e) {
            threw = true;
            memory = dynamic_cast<CMemoryException*>(e) != nullptr;
            e->Delete();
        }
    }
    std::vector<ProgressSight> sights = watcher.Stop();

    // The exception reaches the host, as the framework's conversions always let it; the window
    // that was up during the first document is gone and its thread has ended.
    EXPECT_TRUE(threw);
    EXPECT_TRUE(memory);
    EXPECT_EQ(1u, Documents().size());
    ASSERT_EQ(1u, sights.size());
    EXPECT_FALSE(sights[0].texts.empty());
    EXPECT_TRUE(sights[0].gone);
    EXPECT_EQ(nullptr, FindProgressWindow());

    // The next conversion works as usual.
    adaptor.SetControl("write_output=0\n");
    EXPECT_EQ(1, Ocr(PageImages(dir.Path(), 1), { dir.File("c.") }));
    EXPECT_EQ(2u, Documents().size());
    EXPECT_EQ(nullptr, FindProgressWindow());
}

// ---- page images whose paths hold a comma: the list ends each path with one

TEST_F(ConversionTest, PageWithACommaGoesByItsShortFormAndKeepsThePageCount)
{
    log_tests::DesktopLog log;
    log.Create();
    StoreSettings({ 0, 0, 0 });
    ASSERT_EQ(1, Init());
    std::string folder = dir.MakeDir("scan, monday");
    std::vector<std::string> images = { folder + "\\page 1, front.png", dir.File("p1.png") };
    for (const std::string& i : images) WriteTextFile(i, "page");

    EXPECT_EQ(1, Ocr(images, { dir.File("doc.") }));

    std::vector<AdaptorCall> calls = Documents();
    ASSERT_EQ(1u, calls.size());
    const std::string list = calls[0].Get("images");
    // Seen under Wine: GetShortPathName gives hashed 8.3 names (such as "SCANM~XX") for both the
    // folder and the file that hold the comma.
    char expected[MAX_PATH] = "";
    ASSERT_NE(0u, GetShortPathNameA(images[0].c_str(), expected, sizeof expected));
    EXPECT_EQ(ExpectedList({ expected, images[1] }), list);
    EXPECT_EQ(2, std::count(list.begin(), list.end(), ',')) << list;
    EXPECT_EQ(std::string::npos, std::string(expected).find(',')) << expected;
    EXPECT_TRUE(log.LinesOf("apiOcr").size() == 1) << log.Read();
}

TEST_F(ConversionTest, PageWithACommaAndNoShortFormFailsOnlyItsDocument)
{
    log_tests::DesktopLog log;
    log.Create();
    StoreSettings({ 0, 1, 0 });
    ASSERT_EQ(1, Init());
    // A page that does not exist has no short form.
    std::vector<std::string> images = { dir.File("gone, page.png"), dir.File("p1.png") };
    WriteTextFile(images[1], "page");

    EXPECT_EQ(1, Ocr(images, { dir.File("a."), dir.File("b.") }));

    std::vector<AdaptorCall> calls = Documents();
    ASSERT_EQ(1u, calls.size()) << "the document of the unlistable page is not handed over";
    EXPECT_EQ(ExpectedList({ images[1] }), calls[0].Get("images"));
    EXPECT_FALSE(FileExists(dir.File("a.txt")));
    const std::vector<std::string> lines = log.LinesOf("apiOcr");
    ASSERT_EQ(3u, lines.size()) << log.Read();
    EXPECT_NE(std::string::npos, lines[1].find("[LINE:0567] LOG:0 nExportNum convert fail..")) << lines[1];
}
