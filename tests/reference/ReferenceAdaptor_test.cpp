// The reference adaptor loaded into this process and called as the plug-in calls it, with a fake
// recogniser (a shell script that records its arguments) in place of Tesseract.
#include "ReferenceFixture.h"
#include "EngineConfig.h"
#include "Guard.h"
#include <cstring>

using namespace testing_support;
using namespace reference_tests;
using namespace reference_engine;

namespace {

typedef int (*PFN_Init)(void* enginePathArea, void* infoBlock);
typedef int (*PFN_Multi)(int mode, const wchar_t* imageList, int language, int format, const wchar_t* outputPath);

const size_t kAreaBytes = 16640;
const size_t kBlockBytes = 128;
const size_t kGuardBytes = 32;
const unsigned char kSentinel = 0xAB;

// Records its arguments one per line in <itself>.args. With --check it exits with the number in
// <itself>.check (default 0); otherwise it creates the output unless <itself>.nowrite exists and
// exits with the number in <itself>.status (default 0). Like a recogniser without the warm
// server, it refuses --serve as an unknown option (status 2), so the adaptor runs it per call.
const char kFakeRecogniser[] =
    "#!/bin/sh\n"
    "[ \"$1\" = --serve ] && exit 2\n"
    "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args\"\n"
    "if [ \"$1\" = --check ]; then exit $(cat \"$0.check\" 2>/dev/null || echo 0); fi\n"
    "while [ $# -gt 0 ] && [ \"$1\" != -- ]; do shift; done\n"
    "[ -f \"$0.nowrite\" ] || : > \"$4\"\n"
    "exit $(cat \"$0.status\" 2>/dev/null || echo 0)\n";

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    return lines;
}

class ReferenceAdaptor : public testing::Test
{
protected:
    ReferenceAdaptor()
        : engineFolder(dir.MakeDir("engine")), fake(engineFolder + "\\fake-bridge"),
          module(LoadLibraryA((BinDir() + "\\reference\\ZELOCR.dll").c_str()))
    {
        CopyFromBin("reference\\QUEN_OCR32_DLL.dll", engineFolder, "QUEN_OCR32_DLL.dll");
        WriteTextFile(fake, kFakeRecogniser);
        std::string unixFake;
        EXPECT_TRUE(wine.ToUnix(Wide(fake), unixFake));
        // Wine makes files without the execute bit.
        EXPECT_EQ(0u, wine.Run({ "/bin/chmod", "+x", unixFake }));
        init = reinterpret_cast<PFN_Init>(reinterpret_cast<void*>(GetProcAddress(module.Get(), "ZELInitializeEngine")));
        multi = reinterpret_cast<PFN_Multi>(reinterpret_cast<void*>(GetProcAddress(module.Get(), "ZELMultiImage2File")));
        EXPECT_TRUE(init && multi) << "the reference adaptor lacks its entries";
    }
    void WriteConfig(const std::string& text) const { WriteTextFile(engineFolder + "\\" + kConfigFileName, text); }

    // ZELInitializeEngine with the engine path in a zero-filled area, and an information block
    // pre-filled with the sentinel and followed by a guard that must stay untouched.
    int Init(const std::string& enginePath)
    {
        std::vector<unsigned char> area(kAreaBytes, 0);
        std::wstring wide = Wide(enginePath);
        std::memcpy(area.data(), wide.c_str(), (wide.size() + 1) * sizeof(wchar_t));
        std::memset(block, kSentinel, sizeof block);
        int r = init(area.data(), block);
        for (size_t i = kBlockBytes; i < sizeof block; ++i)
            EXPECT_EQ(kSentinel, block[i]) << "written past the 128-byte block at " << i;
        return r;
    }
    int InitEngine() { return Init(engineFolder + "\\QUEN_OCR32_DLL.dll"); }
    DWORD FirstWord() const
    {
        DWORD w;
        std::memcpy(&w, block, sizeof w);
        return w;
    }
    std::string BlockText() const { return std::string(reinterpret_cast<const char*>(block) + 4, strnlen(reinterpret_cast<const char*>(block) + 4, kBlockBytes - 4)); }
    bool BlockUntouched() const
    {
        for (size_t i = 0; i < kBlockBytes; ++i)
            if (block[i] != kSentinel) return false;
        return true;
    }
    std::string Unix(const std::string& path) const
    {
        std::string u;
        EXPECT_TRUE(wine.ToUnix(Wide(path), u)) << path;
        return u;
    }
    std::vector<std::string> FakeArguments() const { return Lines(ReadTextFile(fake + ".args")); }

    ScratchDir dir;
    std::string engineFolder;
    std::string fake;
    WineBridge wine;
    ModuleGuard module;
    PFN_Init init = nullptr;
    PFN_Multi multi = nullptr;
    unsigned char block[kBlockBytes + kGuardBytes];
};

} // namespace

TEST_F(ReferenceAdaptor, InitialiseFailsWithItsReasonInTheBlock)
{
    ASSERT_TRUE(init);
    // Not under Wine (reason 1) cannot happen here: these tests run under Wine.
    // configuration (none: no file)                                  engine path  reason  text
    const struct { const char* config; bool enginePath; DWORD reason; const char* text; } cases[] = {
        { nullptr, true, kFailConfiguration, "cannot open ReferenceEngine.conf" },
        { "recogniser = fake-bridge\n", true, kFailConfiguration, "no default-language" },
        { "recogniser = fake-bridge\ndefault-language = eng\nspeed = 9\n", true, kFailConfiguration, "unknown key speed" },
        { "recogniser = fake-bridge\ndefault-language = eng\n", false, kFailConfiguration, "no engine path" },
        { "recogniser = /nonexistent/ocr-bridge\ndefault-language = eng\n", true, kFailRecogniser, "does not run" },
        { "recogniser = no-such-bridge\ndefault-language = eng\n", true, kFailRecogniser, "does not run" },
        { "recogniser = /bin/false\ndefault-language = eng\n", true, kFailRecogniser, "does not run: /bin/false" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.config ? c.config : "(no file)");
        DeleteFileA((engineFolder + "\\" + kConfigFileName).c_str());
        if (c.config) WriteConfig(c.config);
        EXPECT_EQ(kInitFailed, c.enginePath ? InitEngine() : Init(""));
        EXPECT_EQ(c.reason, FirstWord());
        EXPECT_NE(std::string::npos, BlockText().find(c.text)) << BlockText();
    }
}

TEST_F(ReferenceAdaptor, InitialiseChecksTheDefaultLanguageWithTheRecogniser)
{
    ASSERT_TRUE(init);
    // With orientation off the orientation data is not needed.
    WriteConfig("recogniser = fake-bridge\ndefault-language = deu\ntessdata = /opt/td\norientation = off\n");
    EXPECT_EQ(kInitOk, InitEngine());
    EXPECT_EQ((std::vector<std::string>{ "--check", "deu", "--tessdata", "/opt/td" }), FakeArguments());
    WriteConfig("recogniser = fake-bridge\ndefault-language = deu\ntessdata = /opt/td\n");
    EXPECT_EQ(kInitOk, InitEngine());
    EXPECT_TRUE(BlockUntouched()) << "the block is only for failures";
    EXPECT_EQ((std::vector<std::string>{ "--check", "deu", "--tessdata", "/opt/td", "--orient" }), FakeArguments());

    // The recogniser's status 3: the language data is not installed.
    WriteTextFile(fake + ".check", "3");
    EXPECT_EQ(kInitFailed, InitEngine());
    EXPECT_EQ(static_cast<DWORD>(kFailLanguageData), FirstWord());
    EXPECT_NE(std::string::npos, BlockText().find("no language data for deu")) << BlockText();
    // A failed start leaves no engine to convert with.
    EXPECT_EQ(kDocNotStarted, multi(1, L"Z:\\p.png,", 1, 0, L"Z:\\tmp\\out.txt"));
}

TEST_F(ReferenceAdaptor, RunsTheRecogniserWithTheDocumentsLanguageFormatAndPages)
{
    ASSERT_TRUE(init);
    WriteConfig("recogniser = fake-bridge\ndefault-language = eng\nlanguage 2 = German, deu\n"
                "language 4 = German and English, deu+eng\npage-segmentation = 4\ndeadline-per-page = 50\njobs = 3\n"
                "deadline-per-megapixel = 0.5\ndeadline-minimum = 2\n");
    ASSERT_EQ(kInitOk, InitEngine());
    const std::string p1 = dir.File("p1.png"), p2 = dir.File("p 2.png"), out = dir.File("out.x");
    const std::wstring list = Wide(p1 + "," + p2 + ",");
    const std::vector<std::string> common = { "--orient", "--deskew", "--page-deadline-per-megapixel", "500",
                                              "--page-deadline-minimum", "2000", "--deadline-per-page", "50", "--jobs", "3",
                                              "--log", Unix(engineFolder + "\\" + kLogFileName) };
    // language code  format code  languages  format  options before the common ones
    const struct { int language; int format; const char* languages; const char* name; std::vector<std::string> first; } cases[] = {
        { 2, 0, "deu", "text", { "--psm", "4", "--layout", "best" } },
        { 4, 1, "deu+eng", "rtf", { "--psm", "4", "--layout", "best" } },
        { 0, 2, "eng", "xlsx", { "--psm", "4", "--layout", "best", "--table-psm", "6" } },  // 0: the plug-in's code for "no language"
        { 8, 3, "eng", "pdf", { "--psm", "4", "--layout", "best" } },   // no code the plug-in passes: the default
        { -1, 0, "eng", "text", { "--psm", "4", "--layout", "best" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.language) + " " + c.name);
        DeleteFileA(out.c_str());
        EXPECT_EQ(0, multi(1, list.c_str(), c.language, c.format, Wide(out).c_str()));
        std::vector<std::string> expected = c.first;
        expected.insert(expected.end(), common.begin(), common.end());
        expected.insert(expected.end(), { "--", c.languages, c.name, Unix(out), Unix(p1), Unix(p2) });
        EXPECT_EQ(expected, FakeArguments());
    }
}

TEST_F(ReferenceAdaptor, TheEnvironmentsLayoutOverridesTheKeyForOneScan)
{
    ASSERT_TRUE(init);
    WriteConfig("recogniser = fake-bridge\ndefault-language = eng\nlayout = columns\norientation = off\ndeskew = off\n");
    ASSERT_EQ(kInitOk, InitEngine());
    const std::wstring page = Wide(dir.File("p.png") + ",");
    const std::string out = dir.File("out.txt"), log = engineFolder + "\\" + kLogFileName;
    // DUDERIZ_ENGINE_LAYOUT (null: unset)  result              layout passed on, or what the engine log says
    const struct { const char* value; int result; const char* passed; } cases[] = {
        { nullptr, 0, "columns" },
        { "", 0, "columns" },
        { "lines", 0, "lines" },
        { "auto", 0, "auto" },
        { "best", 0, "best" },
        { "Lines", kDocUnknownLayout, "out.txt: DUDERIZ_ENGINE_LAYOUT is best, auto, columns or lines, not \"Lines\"" },
        { "lines lines lines lines lines lines lines lines lines lines lines", kDocUnknownLayout, "not \"(too long)\"" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        DeleteFileA((fake + ".args").c_str());
        DeleteFileA(out.c_str());
        DeleteFileA(log.c_str());
        ASSERT_TRUE(SetEnvironmentVariableA(kLayoutVariable, c.value));
        EXPECT_EQ(c.result, multi(1, page.c_str(), 0, 0, Wide(out).c_str()));
        if (c.result == 0) {
            const std::vector<std::string> args = FakeArguments();
            ASSERT_GE(args.size(), 4u);
            EXPECT_EQ((std::vector<std::string>{ "--psm", "3", "--layout", c.passed }),
                      std::vector<std::string>(args.begin(), args.begin() + 4));
            EXPECT_FALSE(FileExists(log)) << ReadTextFile(log);
        } else {
            EXPECT_FALSE(FileExists(fake + ".args")) << "the recogniser ran";
            EXPECT_FALSE(FileExists(out));
            EXPECT_NE(std::string::npos, ReadTextFile(log).find(c.passed)) << ReadTextFile(log);
        }
    }
    SetEnvironmentVariableA(kLayoutVariable, nullptr);
}

TEST_F(ReferenceAdaptor, ACodeFromOneToSevenThatTheTableLacksFailsAndIsLogged)
{
    ASSERT_TRUE(init);
    WriteConfig("recogniser = fake-bridge\ndefault-language = eng\nlanguage 1 = English, eng\n"
                "orientation = off\ndeskew = off\n");
    ASSERT_EQ(kInitOk, InitEngine());
    DeleteFileA((fake + ".args").c_str());
    const std::string out = dir.File("out.txt");
    EXPECT_EQ(kDocUnknownLanguage, multi(1, Wide(dir.File("p.png") + ",").c_str(), 6, 0, Wide(out).c_str()));
    EXPECT_FALSE(FileExists(fake + ".args")) << "the recogniser ran";
    EXPECT_FALSE(FileExists(out));
    std::string log = ReadTextFile(engineFolder + "\\" + kLogFileName);
    EXPECT_NE(std::string::npos, log.find("out.txt: language code 6 is not in ReferenceEngine.conf")) << log;
}

TEST_F(ReferenceAdaptor, FailsADocumentWithoutAFileAndSaysWhy)
{
    ASSERT_TRUE(init);
    WriteConfig("recogniser = fake-bridge\ndefault-language = eng\n");
    ASSERT_EQ(kInitOk, InitEngine());
    const std::wstring page = Wide(dir.File("p.png") + ",");
    const std::wstring out = Wide(dir.File("out.txt"));
    const std::wstring noFolder = Wide(dir.File("missing\\out.txt"));
    const std::string log = engineFolder + "\\" + kLogFileName;
    // image list         format  output     control file (name, content)  result  recogniser ran  in the engine log
    const struct { const wchar_t* list; int format; const std::wstring* output; const char* control; const char* content;
                   int result; bool ran; const char* logged; } cases[] = {
        { page.c_str(), 4, &out, nullptr, nullptr, kDocUnknownFormat, false, nullptr },
        { page.c_str(), -1, &out, nullptr, nullptr, kDocUnknownFormat, false, nullptr },
        { L"", 0, &out, nullptr, nullptr, kDocNoPages, false, nullptr },
        { L",,", 0, &out, nullptr, nullptr, kDocNoPages, false, nullptr },
        { nullptr, 0, &out, nullptr, nullptr, kDocBadArgument, false, nullptr },
        { page.c_str(), 0, &noFolder, nullptr, nullptr, kDocPathNotMapped, false, "Wine cannot map the output's path" },
        // the recogniser's "unreadable image": it logs that itself (the fake does not)
        { page.c_str(), 0, &out, ".status", "4", 4, true, nullptr },
        { page.c_str(), 0, &out, ".nowrite", "", kDocNoOutput, true, "out.txt: the recogniser succeeded but left no file" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.result));
        DeleteFileA((fake + ".args").c_str());
        DeleteFileA((fake + ".status").c_str());
        DeleteFileA((fake + ".nowrite").c_str());
        DeleteFileA(dir.File("out.txt").c_str());
        DeleteFileA(log.c_str());
        if (c.control) WriteTextFile(fake + c.control, c.content);
        EXPECT_EQ(c.result, multi(1, c.list, 0, c.format, c.output->c_str()));
        EXPECT_EQ(c.ran, FileExists(fake + ".args"));
        if (c.logged) EXPECT_NE(std::string::npos, ReadTextFile(log).find(c.logged)) << ReadTextFile(log);
        else EXPECT_FALSE(FileExists(log)) << ReadTextFile(log);
    }
}

TEST_F(ReferenceAdaptor, ConvertsNothingBeforeTheEngineStarts)
{
    ASSERT_TRUE(multi);
    EXPECT_EQ(kDocNotStarted, multi(1, Wide(dir.File("p.png") + ",").c_str(), 1, 0, Wide(dir.File("o.txt")).c_str()));
    EXPECT_FALSE(FileExists(dir.File("o.txt")));
}
