// The adaptor and engine stand-ins themselves: what the plug-in's tests and people rely on.
#include "EngineFixtures.h"
#include "Guard.h"
#include <cstring>

using namespace testing_support;
using namespace engine_tests;

namespace {

typedef int (*PFN_Init)(void*, void*);
typedef int (*PFN_Multi)(int, const wchar_t*, int, int, const wchar_t*);

std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// One of the stand-in libraries loaded straight into the test.
class StandIn
{
public:
    explicit StandIn(const std::string& file) : m_module(LoadLibraryA((BinDir() + "\\" + file).c_str()))
    {
        EXPECT_TRUE(m_module) << file << " error " << GetLastError();
    }
    bool Exports(const char* name) const { return m_module && GetProcAddress(m_module.Get(), name) != nullptr; }
    int Init(const std::string& enginePath, DWORD* firstWord)
    {
        std::vector<wchar_t> area(16640 / sizeof(wchar_t), L'\0');
        std::wstring w = Wide(enginePath);
        std::copy(w.begin(), w.end(), area.begin());
        unsigned char block[128];
        std::memset(block, 0xAB, sizeof block);
        int r = Get<PFN_Init>("ZELInitializeEngine")(area.data(), block);
        std::memcpy(firstWord, block, sizeof *firstWord);
        for (size_t i = 4; i < sizeof block; ++i) EXPECT_EQ(0xAB, block[i]) << "block byte " << i << " written";
        return r;
    }
    int Multi(const std::wstring& images, int language, int format, const std::wstring& output)
    {
        return Get<PFN_Multi>("ZELMultiImage2File")(1, images.c_str(), language, format, output.c_str());
    }
private:
    template <class F> F Get(const char* name)
    {
        return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(m_module.Get(), name)));
    }
    ModuleGuard m_module;
};

const char* const kEntries[] = { "ZELInitializeEngine", "ZELImage2File", "ZELImage2String", "ZELArSetImage",
                                 "ZELArGetSize", "ZELArGetBuf", "ZELMultiImage2File" };

} // namespace

TEST(AdaptorStandIn, VariantsExportTheirEntries)
{
    struct Case { const char* file; const char* missing; };
    // file, entry it lacks (none: all seven)
    const Case cases[] = {
        { "ZELOCR.dll", nullptr },
        { "ZELOCR_NoString.dll", "ZELImage2String" },
        { "ZELOCR_NoMulti.dll", "ZELMultiImage2File" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        StandIn lib(c.file);
        for (const char* entry : kEntries)
            EXPECT_EQ(!c.missing || std::strcmp(c.missing, entry) != 0, lib.Exports(entry)) << entry;
    }
}

TEST(AdaptorStandIn, DefaultsWithoutControlFile)
{
    ScratchDir dir;
    AdaptorSetup adaptor(dir.Path());
    adaptor.ApplyHere(); // the control file is never written: defaults
    StandIn lib("ZELOCR.dll");
    DWORD word = 0xDEADBEEF;
    EXPECT_EQ(0, lib.Init(EnginePathIn(BinDir()), &word));
    EXPECT_EQ(0u, word);
    std::string out = dir.File("doc.txt");
    EXPECT_EQ(0, lib.Multi(L"C:\\scan\\p1.tif,", 0, 0, Wide(out)));
    EXPECT_TRUE(FileExists(out));

    std::vector<AdaptorCall> calls = adaptor.Calls();
    ASSERT_EQ(2u, calls.size());
    EXPECT_EQ("init", calls[0].kind);
    EXPECT_EQ(EnginePathIn(BinDir()), calls[0].Get("path"));
    EXPECT_EQ("1", calls[0].Get("exists"));
    EXPECT_EQ("multi", calls[1].kind);
}

TEST(AdaptorStandIn, InitialiseFollowsControlAndChecksTheEngineFile)
{
    ScratchDir dir;
    AdaptorSetup adaptor(dir.Path());
    adaptor.ApplyHere();
    StandIn lib("ZELOCR.dll");
    struct Case { const char* control; bool engineExists; int result; DWORD word; };
    // control file, engine file exists, result, first word of the block
    const Case cases[] = {
        { "init_result=4\n", true, 4, 0 },
        { "init_result=5\r\ninit_word=1\r\n", true, 5, 1 },
        { "init_word=0x12345678\n", true, 0, 0x12345678 },
        { "init_result=0\n", false, 5, 0 },
        { "init_result=4\ninit_word=9\n", false, 5, 9 },
    };
    std::string missing = EnginePathIn(dir.Path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        adaptor.SetControl(c.control);
        DWORD word = 0xDEADBEEF;
        EXPECT_EQ(c.result, lib.Init(c.engineExists ? EnginePathIn(BinDir()) : missing, &word));
        EXPECT_EQ(c.word, word);
    }
    std::vector<AdaptorCall> calls = adaptor.Calls("init");
    ASSERT_EQ(5u, calls.size());
    for (size_t i = 0; i < calls.size(); ++i) {
        EXPECT_EQ(cases[i].engineExists ? EnginePathIn(BinDir()) : missing, calls[i].Get("path")) << i;
        EXPECT_EQ(cases[i].engineExists ? "1" : "0", calls[i].Get("exists")) << i;
    }
}

TEST(AdaptorStandIn, DocumentResultsInCallOrderAndJournalAsReceived)
{
    ScratchDir dir;
    AdaptorSetup adaptor(dir.Path());
    adaptor.ApplyHere();
    adaptor.SetControl("doc_results=0, 2,7\nwrite_output=0\n");
    StandIn lib("ZELOCR.dll");
    // An image list with its trailing comma, a space and a non-ASCII letter, kept exactly.
    const std::wstring images = L"C:\\scan\\p 1.tif,C:\\scan\\\u00e9t\u00e9.tif,";
    const int expected[] = { 0, 2, 7, 0 };
    for (int i = 0; i < 4; ++i) {
        std::string out = dir.File("doc" + std::to_string(i) + ".rtf");
        EXPECT_EQ(expected[i], lib.Multi(images, i + 1, 1, Wide(out))) << "call " << i;
        EXPECT_FALSE(FileExists(out)) << "write_output=0 wrote " << out;
    }
    std::vector<AdaptorCall> calls = adaptor.Calls("multi");
    ASSERT_EQ(4u, calls.size());
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(1, calls[i].Number("mode"));
        EXPECT_EQ(i + 1, calls[i].Number("language"));
        EXPECT_EQ(1, calls[i].Number("format"));
        EXPECT_EQ(dir.File("doc" + std::to_string(i) + ".rtf"), calls[i].Get("output"));
        EXPECT_EQ("C:\\scan\\p 1.tif,C:\\scan\\\xc3\xa9t\xc3\xa9.tif,", calls[i].Get("images"));
    }
}

namespace {

// Every object that the cross-reference table names starts where the table says.
::testing::AssertionResult IsConsistentPdf(const std::string& pdf)
{
    if (pdf.compare(0, 5, "%PDF-") != 0) return ::testing::AssertionFailure() << "no %PDF- header";
    if (pdf.find("%%EOF") == std::string::npos) return ::testing::AssertionFailure() << "no %%EOF";
    size_t sx = pdf.rfind("startxref\n");
    if (sx == std::string::npos) return ::testing::AssertionFailure() << "no startxref";
    size_t xref = std::strtoul(pdf.c_str() + sx + 10, nullptr, 10);
    if (pdf.compare(xref, 5, "xref\n") != 0) return ::testing::AssertionFailure() << "startxref " << xref << " misses";
    size_t p = pdf.find('\n', xref + 5) + 1; // past "0 N"
    int count = std::atoi(pdf.c_str() + pdf.find(' ', xref + 5) + 1);
    p += 20; // the free entry
    for (int obj = 1; obj < count; ++obj, p += 20) {
        size_t off = std::strtoul(pdf.c_str() + p, nullptr, 10);
        std::string head = std::to_string(obj) + " 0 obj";
        if (pdf.compare(off, head.size(), head) != 0)
            return ::testing::AssertionFailure() << "object " << obj << " not at " << off;
    }
    if (pdf.find("/Type /Catalog") == std::string::npos) return ::testing::AssertionFailure() << "no catalog";
    return ::testing::AssertionSuccess();
}

bool BalancedBraces(const std::string& s)
{
    int depth = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\') { ++i; continue; }
        if (s[i] == '{') ++depth;
        if (s[i] == '}' && --depth < 0) return false;
    }
    return depth == 0;
}

} // namespace

TEST(AdaptorStandIn, WritesEachFormatNamingThePages)
{
    ScratchDir dir;
    AdaptorSetup adaptor(dir.Path());
    adaptor.ApplyHere();
    StandIn lib("ZELOCR.dll");
    const std::wstring images = L"C:\\scan\\a(1).tif,C:\\scan\\b{2}&.tif,";
    struct Case { int format; const char* name; };
    // engine format code, output file
    const Case cases[] = { { 0, "doc.txt" }, { 3, "doc.pdf" }, { 1, "doc.rtf" }, { 2, "doc.xls" } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out = dir.File(c.name);
        ASSERT_EQ(0, lib.Multi(images, 0, c.format, Wide(out)));
        std::string content = ReadTextFile(out);
        // Nobody may take a stand-in result for recognised text.
        EXPECT_NE(std::string::npos, content.find("ZELOCR stand-in, no recognition took place")) << content;
        switch (c.format) {
        case 0:
            EXPECT_EQ(0u, content.find("ZELOCR stand-in, no recognition took place: 2 page(s)\r\n")) << content;
            EXPECT_NE(std::string::npos, content.find("Page 1: C:\\scan\\a(1).tif")) << content;
            EXPECT_NE(std::string::npos, content.find("Page 2: C:\\scan\\b{2}&.tif")) << content;
            EXPECT_EQ(std::string::npos, content.find("Page 3")) << content;
            break;
        case 3:
            EXPECT_TRUE(IsConsistentPdf(content)) << content;
            EXPECT_NE(std::string::npos, content.find("(Page 1: C:\\\\scan\\\\a\\(1\\).tif) Tj")) << content;
            break;
        case 1:
            EXPECT_EQ(0u, content.find("{\\rtf1")) << content;
            EXPECT_TRUE(BalancedBraces(content)) << content;
            EXPECT_NE(std::string::npos, content.find("Page 2: C:\\\\scan\\\\b\\{2\\}&.tif")) << content;
            break;
        case 2:
            EXPECT_NE(std::string::npos, content.find("urn:schemas-microsoft-com:office:spreadsheet")) << content;
            EXPECT_NE(std::string::npos, content.find(">C:\\scan\\b{2}&amp;.tif<")) << content;
            EXPECT_NE(std::string::npos, content.find("</Workbook>")) << content;
            break;
        }
    }
}

TEST(EngineStandIn, HasAnIconAndAVersion)
{
    std::string path = EnginePathIn(BinDir());
    UINT count = ExtractIconExA(path.c_str(), -1, nullptr, nullptr, 0);
    EXPECT_GE(count, 1u);
    HICON icon = ExtractIconA(GetModuleHandleA(nullptr), path.c_str(), 0);
    EXPECT_NE(nullptr, icon);
    if (icon) DestroyIcon(icon);

    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeA(path.c_str(), &handle);
    ASSERT_GT(size, 0u);
    std::vector<char> data(size);
    ASSERT_TRUE(GetFileVersionInfoA(path.c_str(), 0, size, data.data()));
    char* name = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueA(data.data(), "\\StringFileInfo\\040904B0\\OriginalFilename",
                               reinterpret_cast<void**>(&name), &length));
    EXPECT_STREQ(kEngineFile, name);
}
