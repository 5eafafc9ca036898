// The live log channel, seen from the viewer stand-in: LogViewer.exe runs as a process of its own
// and records every message it handles. The diagnostics code runs in the probe module (a fresh
// load is a fresh set of process-wide values), in the host stand-in, or in the real plug-in.
#include "AdaptorJournal.h"
#include "DesktopLog.h"
#include "DiagFixture.h"
#include <cstdio>
#include <cstring>
#include <ctime>

using namespace testing_support;
using namespace diag_tests;

namespace {

std::string Digits8(DWORD n)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08lu", n);
    return text;
}

std::string ClockText(time_t t)
{
    char text[16] = "";
    const struct tm* local = std::localtime(&t);
    if (local) std::snprintf(text, sizeof text, "%02d : %02d : %02d", local->tm_hour, local->tm_min, local->tm_sec);
    return text;
}

bool IsFolder(const std::string& path)
{
    DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// Turns the module file's version resource into one of an unused type (15 for 16), in place: the
// file keeps its code, and the system finds no version information in it any more. (Wine's
// resource updater was seen to leave the version resource in place.)
bool HideVersionResource(const std::string& path)
{
    std::string image = ReadTextFile(path);
    if (image.size() < 0x40) return false;
    DWORD peOffset = 0;
    std::memcpy(&peOffset, &image[0x3C], sizeof peOffset);
    if (peOffset + sizeof(IMAGE_NT_HEADERS32) > image.size()) return false;
    auto* nt = reinterpret_cast<IMAGE_NT_HEADERS32*>(&image[peOffset]);
    if (nt->Signature != IMAGE_NT_SIGNATURE) return false;
    DWORD rva = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_RESOURCE].VirtualAddress;
    const IMAGE_SECTION_HEADER* section = IMAGE_FIRST_SECTION(nt);
    size_t root = 0;
    for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i, ++section)
        if (rva >= section->VirtualAddress && rva < section->VirtualAddress + section->SizeOfRawData)
            root = rva - section->VirtualAddress + section->PointerToRawData;
    if (root == 0 || root + sizeof(IMAGE_RESOURCE_DIRECTORY) > image.size()) return false;
    auto* directory = reinterpret_cast<IMAGE_RESOURCE_DIRECTORY*>(&image[root]);
    auto* entries = reinterpret_cast<IMAGE_RESOURCE_DIRECTORY_ENTRY*>(directory + 1);
    size_t count = directory->NumberOfNamedEntries + directory->NumberOfIdEntries;
    if (root + sizeof *directory + count * sizeof *entries > image.size()) return false;
    bool changed = false;
    DWORD previousId = 0;
    for (size_t i = directory->NumberOfNamedEntries; i < count; ++i) {
        DWORD id = entries[i].Name;
        // The lookup searches the sorted ids: 15 keeps the order only after smaller ones.
        if (id == 16 && previousId < 15) {
            entries[i].Name = 15;
            changed = true;
        }
        previousId = id;
    }
    if (!changed) return false;
    WriteTextFile(path, image);
    DWORD ignored = 0;
    return GetFileVersionInfoSizeA(path.c_str(), &ignored) == 0;
}

class LiveLog : public DiagTest
{
protected:
    // With no company, "DebugInfo.ini" lives in the documents folder's "Debug_Logs".
    std::string DebugInfoIni() const { return documents + "\\Debug_Logs\\DebugInfo.ini"; }
};

} // namespace

TEST_F(LiveLog, SendsEachLineToTheViewerThroughANamedBlock)
{
    LogViewerProcess viewer(dir, "Scorvel");
    ASSERT_TRUE(viewer.Window());
    LiveLogProbe probe;
    ASSERT_TRUE(probe.Loaded());
    time_t before = std::time(nullptr);
    probe.AddLog("C:\\src\\ocr\\ConversionJob.cpp", "apiOcr", 527, "%s", "Single File...");
    probe.AddLog(".\\DUDERIZ11", "apiOcr", 567, "%s nExportNum convert fail..", "1");
    time_t after = std::time(nullptr);

    // The send waits for the viewer's handling: both lines are there when the calls return.
    std::vector<ViewerRecord> records = viewer.Records();
    ASSERT_EQ(2u, records.size());
    const DWORD thread = GetCurrentThreadId();
    const LiveLogValues* values = probe.Values();
    struct Expected { const char* source; const char* line; const char* message; };
    // source piece          line piece      message piece
    const Expected expected[] = {
        { "ConversionJob.cpp", "Line:0527", "Single File..." },
        { "DUDERIZ11", "Line:0567", "1 nExportNum convert fail.." },
    };
    for (size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(records[i].text);
        EXPECT_TRUE(records[i].read);
        // "DUDERIZ_LiveLogProbe.dll", cut to 19 characters, is not in the module table: number 0.
        EXPECT_EQ(thread, records[i].key);
        LiveLinePieces pieces;
        ASSERT_TRUE(SplitLiveLine(records[i].text, pieces));
        if (ClockText(before) <= ClockText(after)) {
            EXPECT_LE(ClockText(before), pieces.time);
            EXPECT_GE(ClockText(after), pieces.time);
        }
        EXPECT_EQ(Digits8(thread), pieces.thread);
        EXPECT_EQ("DUDERIZ_LiveLogProb:500030040", pieces.module);
        EXPECT_EQ(expected[i].source, pieces.source);
        EXPECT_EQ(expected[i].line, pieces.line);
        EXPECT_EQ(expected[i].message, pieces.message);
        // The function name is not part of the live line.
        EXPECT_EQ(std::string::npos, records[i].text.find("apiOcr"));
        // The sender closed the block after the send.
        EXPECT_EQ("", ReadBlockByName(BlockName(records[i].key, records[i].tick)));
    }
    EXPECT_LT(records[0].tick, records[1].tick);
    EXPECT_EQ(values->lastTick, records[1].tick);
    EXPECT_TRUE(values->switchRead);
    EXPECT_EQ(0u, values->performanceSwitch);
    EXPECT_EQ(RegisterWindowMessageA("___LogInfo"), values->messageId);
    EXPECT_STREQ("diag_tests.exe", values->hostImageName);
    EXPECT_STREQ("DUDERIZ_LiveLogProb", values->moduleFileName);
    EXPECT_EQ(0u, values->moduleNumber);
}

TEST_F(LiveLog, SendsNothingForTheLifeOfTheProcessOnceTheSwitchReadsOne)
{
    WriteSwitch(DebugInfoIni(), "1");
    log_tests::DesktopLog desktop;
    desktop.Create();
    {
        LiveLogProbe probe;
        probe.AddLog("s.cpp", "Switch", 1, "%s", "before a viewer opens");
        LogViewerProcess viewer(dir, "Scorvel");
        ASSERT_TRUE(viewer.Window());
        probe.AddLog("s.cpp", "Switch", 2, "%s", "with the viewer open");
        WriteSwitch(DebugInfoIni(), "0");
        probe.AddLog("s.cpp", "Switch", 3, "%s", "after the switch went back to 0");
        const LiveLogValues* values = probe.Values();
        EXPECT_TRUE(values->switchRead);
        EXPECT_EQ(1u, values->performanceSwitch);
        // The stage stopped before registering the message or building a line.
        EXPECT_EQ(0u, values->messageId);
        EXPECT_EQ(0u, values->lastTick);
        EXPECT_TRUE(viewer.Records().empty());
    }
    // The file line does not depend on the switch.
    EXPECT_EQ(3u, desktop.LinesOf("Switch").size()) << desktop.Read();

    // A new load reads the switch afresh, and the channel works: the lines above were not sent.
    LogViewerProcess viewer(dir, "Scorvel");
    LiveLogProbe fresh;
    fresh.AddLog("s.cpp", "Switch", 4, "%s", "in a new process");
    std::vector<ViewerRecord> records = viewer.Records();
    ASSERT_EQ(1u, records.size());
    LiveLinePieces pieces;
    ASSERT_TRUE(SplitLiveLine(records[0].text, pieces)) << records[0].text;
    EXPECT_EQ("in a new process", pieces.message);
}

TEST_F(LiveLog, WithoutAViewerSendsNothingYetRegistersTheMessageAndMakesTheFolders)
{
    ASSERT_EQ(nullptr, FindWindowA(nullptr, "LogInfo_Scorvel"));
    LiveLogProbe probe;
    probe.AddLog("n.cpp", "NoViewer", 1, "%s", "nobody listens");
    const LiveLogValues* values = probe.Values();
    EXPECT_EQ(RegisterWindowMessageA("___LogInfo"), values->messageId);
    EXPECT_NE(0u, values->messageId);
    EXPECT_TRUE(IsFolder(documents + "\\Debug_Logs"));
    EXPECT_FALSE(FileExists(DebugInfoIni()));
    // No line was built.
    EXPECT_EQ(0u, values->lastTick);
    EXPECT_STREQ("", values->moduleFileName);

    // The window is looked up at every call: a viewer opened later gets the next line.
    LogViewerProcess viewer(dir, "Scorvel");
    probe.AddLog("n.cpp", "NoViewer", 2, "%s", "now somebody does");
    std::vector<ViewerRecord> records = viewer.Records();
    ASSERT_EQ(1u, records.size());
    LiveLinePieces pieces;
    ASSERT_TRUE(SplitLiveLine(records[0].text, pieces)) << records[0].text;
    EXPECT_EQ("now somebody does", pieces.message);
}

TEST_F(LiveLog, MakesEqualTicksUniqueAndFollowsAWrappedTickCounter)
{
    LogViewerProcess viewer(dir, "Scorvel");
    LiveLogProbe probe;
    struct Case { DWORD tick; DWORD sent; };
    // tick of the call     tick in the message and block name (rows in order)
    const Case cases[] = {
        { 1000, 1000 },
        { 1000, 1001 },
        { 999, 1002 },
        { 5000, 5000 },
        { 0xFFFFFFFE, 0xFFFFFFFE },
        { 3, 0xFFFFFFFF },
        { 4, 0 },
        { 5, 5 },
    };
    for (const Case& c : cases) probe.SendLive("t.cpp", 1, c.tick, "tick %lu", c.tick);
    std::vector<ViewerRecord> records = viewer.Records();
    ASSERT_EQ(sizeof cases / sizeof cases[0], records.size());
    for (size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "row " << i);
        EXPECT_EQ(cases[i].sent, records[i].tick);
        EXPECT_TRUE(records[i].read);
        LiveLinePieces pieces;
        ASSERT_TRUE(SplitLiveLine(records[i].text, pieces)) << records[i].text;
        EXPECT_EQ("tick " + std::to_string(cases[i].tick), pieces.message);
    }
}

TEST_F(LiveLog, AddressesLogInfoPagentaOnlyFromAHostNamedExactlyPagentaExe)
{
    LogViewerProcess pagenta(dir, "Pagenta");
    LogViewerProcess scorvel(dir, "Scorvel");
    ASSERT_TRUE(pagenta.Window());
    ASSERT_TRUE(scorvel.Window());
    struct Case { const char* host; bool toPagenta; };
    // host executable's file name   window addressed
    const Case cases[] = {
        { "Pagenta.exe", true },
        { "pagenta.exe", false },
        { "PAGENTA.EXE", false },
        { "Pagenta.EXE", false },
        { "Pagenta2.exe", false },
        { "Scorvel.exe", false },
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.host);
        std::string folder = dir.MakeDir("host" + std::to_string(i));
        CopyFromBin("LiveLogHost.exe", folder, c.host);
        for (const char* dll : { "libgcc_s_dw2-1.dll", "libstdc++-6.dll", "libwinpthread-1.dll" }) CopyFromBin(dll, folder);
        size_t pagentaBefore = pagenta.Records().size(), scorvelBefore = scorvel.Records().size();
        ProcessResult run = RunProcess(Quote(folder + "\\" + c.host) + " log " +
                                       Quote(BinDir() + "\\DUDERIZ_LiveLogProbe.dll") + " " + Quote(c.host));
        ASSERT_EQ(0u, run.exitCode) << run.output;
        EXPECT_EQ((std::vector<std::string>{ std::string("host image name ") + c.host }),
                  OutputLines(run.output, "host image name"));
        std::vector<ViewerRecord> got = (c.toPagenta ? pagenta : scorvel).Records();
        ASSERT_EQ((c.toPagenta ? pagentaBefore : scorvelBefore) + 1, got.size());
        LiveLinePieces pieces;
        ASSERT_TRUE(SplitLiveLine(got.back().text, pieces)) << got.back().text;
        EXPECT_EQ(c.host, pieces.message);
        EXPECT_EQ((c.toPagenta ? scorvelBefore : pagentaBefore), (c.toPagenta ? scorvel : pagenta).Records().size());
    }
}

TEST_F(LiveLog, ShowsTheVersionAndNumberOfTheModuleThatLogs)
{
    LogViewerProcess viewer(dir, "Scorvel");
    std::string modules = dir.MakeDir("modules");
    struct Case { const char* built; const char* copyAs; bool withoutVersion; const char* piece; DWORD number; };
    // module built        copied as           version removed   module piece                        number
    const Case cases[] = {
        { "DUDERIZ_LiveLogProbe.dll", nullptr, false, "DUDERIZ_LiveLogProb:500030040", 0 }, // 2.5.3.40
        { "LiveLogProbe1007.dll", "ScorvelCore.dll", false, "ScorvelCore.dll:0007", 13 },     // 1.0.0.7
        { "DUDERIZ_LiveLogProbe.dll", "NoVersion.dll", true, "NoVersion.dll:0000", 0 },
    };
    const DWORD thread = GetCurrentThreadId();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.piece);
        std::string path = BinDir() + "\\" + c.built;
        if (c.copyAs) {
            CopyFromBin(c.built, modules, c.copyAs);
            path = modules + "\\" + c.copyAs;
        }
        if (c.withoutVersion) {
            ASSERT_TRUE(HideVersionResource(path));
        }
        size_t before = viewer.Records().size();
        {
            LiveLogProbe probe(path);
            ASSERT_TRUE(probe.Loaded());
            probe.AddLog("m.cpp", "Module", 1, "%s", "which module");
        }
        std::vector<ViewerRecord> records = viewer.Records();
        ASSERT_EQ(before + 1, records.size());
        // The key is the module number plus the thread identifier.
        EXPECT_EQ(c.number + thread, records.back().key);
        LiveLinePieces pieces;
        ASSERT_TRUE(SplitLiveLine(records.back().text, pieces)) << records.back().text;
        EXPECT_EQ(c.piece, pieces.module);
    }
}

TEST_F(LiveLog, ReadsTheModuleVersionNumberFromTheFixedFileVersion)
{
    LiveLogProbe probe;
    std::string noVersion = dir.File("NoVersion.dll");
    CopyFromBin("DUDERIZ_LiveLogProbe.dll", dir.Path(), "NoVersion.dll");
    ASSERT_TRUE(HideVersionResource(noVersion));
    WriteTextFile(dir.File("Text.dll"), "not a module");
    struct Case { std::string path; DWORD number; };
    // module file                                                 number
    const Case cases[] = {
        { BinDir() + "\\DUDERIZ_LiveLogProbe.dll", 500030040 },   // 2.5.3.40
        { BinDir() + "\\LiveLogProbe1007.dll", 7 },               // 1.0.0.7
        { BinDir() + "\\DUDERIZ.dll", 100000000 },                // the project's 1.1.0.0
        { noVersion, 0 },
        { dir.File("Text.dll"), 0 },
        { dir.File("Missing.dll"), 0 },
        { "", 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(c.number, probe.GetModuleVersionNumber(c.path.c_str()));
    }
}

TEST_F(LiveLog, LeavesABlockNameThatAnotherProcessHoldsAlone)
{
    LogViewerProcess viewer(dir, "Scorvel");
    LiveLogProbe probe;
    const DWORD tick = 0x70000000;
    const std::string name = BlockName(GetCurrentThreadId(), tick);
    const std::string held(1024, 'Z');
    ChildProcess holder;
    ASSERT_TRUE(holder.Start(Quote(BinDir() + "\\LiveLogHost.exe") + " hold " + Quote(name) + " 60000"));
    ASSERT_TRUE(WaitFor([&] { return ReadBlockByName(name) == held; }, 30000));

    probe.SendLive("taken.cpp", 1, tick, "%s", "into a block someone else holds");
    EXPECT_EQ(held, ReadBlockByName(name));
    EXPECT_TRUE(viewer.Records().empty());

    // The tick was used all the same: the next line with it goes out as tick + 1.
    probe.SendLive("taken.cpp", 2, tick, "%s", "next");
    std::vector<ViewerRecord> records = viewer.Records();
    ASSERT_EQ(1u, records.size());
    EXPECT_EQ(tick + 1, records[0].tick);
    EXPECT_TRUE(records[0].read);
    EXPECT_EQ(held, ReadBlockByName(name));
}

TEST_F(LiveLog, CutsLongTextsInsideTheirBracketsAndKeepsTheLineWithinItsBuffer)
{
    LogViewerProcess viewer(dir, "Scorvel");
    LiveLogProbe probe;
    const std::string source = "C:\\src\\" + std::string(300, 's');
    const std::string message(2000, 'g');
    const std::string format(600, 'f');
    probe.AddLog(source.c_str(), "Cut", 7, "%s", message.c_str());
    probe.AddLog("c.cpp", "Cut", 8, format.c_str(), "");
    std::vector<ViewerRecord> records = viewer.Records();
    ASSERT_EQ(2u, records.size());
    LiveLinePieces pieces;
    ASSERT_TRUE(SplitLiveLine(records[0].text, pieces)) << records[0].text;
    EXPECT_EQ(std::string(97, 's'), pieces.source);
    EXPECT_EQ(std::string(257, 'g'), pieces.message);
    EXPECT_LT(records[0].text.size(), 520u);
    ASSERT_TRUE(SplitLiveLine(records[1].text, pieces)) << records[1].text;
    EXPECT_EQ(std::string(257, 'f'), pieces.message);
}

TEST_F(LiveLog, ComesBackFromAStalledViewerAndClosesTheBlockItWasToRead)
{
    log_tests::DesktopLog desktop;
    desktop.Create();
    LogViewerProcess viewer(dir, "Scorvel", "--stall-ms 8000 --stall-lines 1");
    LiveLogProbe probe;
    probe.AddLog("s.cpp", "Stall", 1, "%s", "while the viewer stalls");
    const DWORD tick = probe.Values()->lastTick;
    // Back while the viewer is still stalled (it stalls four times the send's bound), the block
    // already closed, and the file line written.
    EXPECT_TRUE(viewer.Records().empty());
    EXPECT_EQ("", ReadBlockByName(BlockName(GetCurrentThreadId(), tick)));
    EXPECT_EQ(1u, desktop.LinesOf("Stall").size());

    // When the viewer comes round, the block it was told of is gone.
    ASSERT_TRUE(viewer.WaitForRecords(1, 60000));
    std::vector<ViewerRecord> records = viewer.Records();
    EXPECT_FALSE(records[0].read);
    EXPECT_EQ(tick, records[0].tick);
    probe.AddLog("s.cpp", "Stall", 2, "%s", "after the stall");
    records = viewer.Records();
    ASSERT_EQ(2u, records.size());
    EXPECT_TRUE(records[1].read);
    LiveLinePieces pieces;
    ASSERT_TRUE(SplitLiveLine(records[1].text, pieces)) << records[1].text;
    EXPECT_EQ("after the stall", pieces.message);
}

TEST_F(LiveLog, DoesNotWaitForAViewerWindowThatNeverAnswers)
{
    log_tests::DesktopLog desktop;
    desktop.Create();
    LogViewerProcess viewer(dir, "Scorvel", "--hang");
    ASSERT_TRUE(viewer.Window());
    LiveLogProbe probe;
    std::vector<std::string> blocks;
    for (int i = 1; i <= 4; ++i) {
        probe.AddLog("h.cpp", "Hung", i, "%s", "to a hung viewer");
        blocks.push_back(BlockName(GetCurrentThreadId(), probe.Values()->lastTick));
    }
    // The lines were built and announced (the last ones perhaps not, once the waiting budget was
    // spent), and each block closed again.
    EXPECT_STREQ("DUDERIZ_LiveLogProb", probe.Values()->moduleFileName);
    for (const std::string& b : blocks) {
        EXPECT_EQ("", ReadBlockByName(b)) << b;
    }
    EXPECT_EQ(4u, desktop.LinesOf("Hung").size());
    EXPECT_TRUE(viewer.Records().empty());
}

// Returns once the viewer has handled every message this thread sent it before, the ones whose
// send gave up included: a window handles the messages sent to it in order.
void WaitUntilTheViewerCaughtUp(const LogViewerProcess& viewer)
{
    DWORD_PTR ignored = 0;
    EXPECT_NE(0, SendMessageTimeoutA(viewer.Window(), WM_NULL, 0, 0, SMTO_NORMAL, 120000, &ignored));
}

TEST_F(LiveLog, OneConversionWaitsForASlowButLiveViewerOnlyWithinItsBudget)
{
    log_tests::DesktopLog desktop;
    desktop.Create();
    // Each message takes the viewer 1.5 s: within the bound of a line, so every line would wait.
    LogViewerProcess viewer(dir, "Scorvel", "--stall-ms 1500 --stall-lines 1000");
    ASSERT_TRUE(viewer.Window());
    ScratchKey engineRoot("engines"), pluginKey("plugin");
    engineRoot.SetString("DUDERIZ11 1", "Exe RegPath", BinDir());
    pluginKey.SetDWord("Private", "Page Single File", 1);
    pluginKey.SetDWord("Private", "PagesToFile", 1);
    AdaptorSetup adaptor(dir.Path());
    adaptor.ApplyHere();
    PluginLibrary plugin;
    RecordingHost host;
    OcrDescriptor* descriptor = nullptr;
    ASSERT_EQ(1, plugin.Slot<PFN_apiInit>(kSlotInit)(&descriptor, engineRoot.Key(), pluginKey.Key(), &host));

    struct Case { int documents; size_t mostSent; };
    // documents of the conversion   lines the viewer gets at most (5 s of waiting at 1.5 s a line)
    const Case cases[] = {
        { 8, 4 },
        // The next conversion waits afresh.
        { 1, 1 },
    };
    size_t before = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.documents << " documents");
        const size_t fileLines = desktop.LinesOf("apiOcr").size();
        CStringArray images, outputs;
        for (int i = 0; i < c.documents; ++i) {
            images.Add(dir.File("p" + std::to_string(i) + ".png").c_str());
            outputs.Add(dir.File("scan" + std::to_string(i) + ".").c_str());
        }
        ASSERT_EQ(1, plugin.Slot<PFN_apiOcr>(kSlotOcr)(&images, &outputs));
        WaitUntilTheViewerCaughtUp(viewer);
        std::vector<ViewerRecord> records = viewer.Records();
        const size_t sent = records.size() - before;
        EXPECT_GE(sent, 1u);
        EXPECT_LE(sent, c.mostSent);
        for (size_t i = before; i < records.size(); ++i) {
            LiveLinePieces pieces;
            if (records[i].read && SplitLiveLine(records[i].text, pieces)) {
                EXPECT_EQ("Per Page...", pieces.message);
            }
        }
        before = records.size();
        // The log file gets every line all the same.
        EXPECT_EQ(fileLines + static_cast<size_t>(c.documents), desktop.LinesOf("apiOcr").size());
    }
}

TEST_F(LiveLog, ShowsTheLinesOfAScanThroughTheHostStandIn)
{
    ScratchKey engineRoot("engines"), pluginKey("plugin");
    // Text, one document per page; the second document fails.
    pluginKey.SetDWord("Private", "Format", 0);
    pluginKey.SetDWord("Private", "Page Single File", 1);
    pluginKey.SetDWord("Private", "PagesToFile", 1);
    HostFolder host(dir, "host", true);
    AdaptorSetup adaptor(dir.Path());
    adaptor.SetControl("doc_results=0,2\n");
    const std::string page1 = dir.File("p1.png"), page2 = dir.File("p2.png");
    WriteTextFile(page1, "page");
    WriteTextFile(page2, "page");
    LogViewerProcess pagenta(dir, "Pagenta");
    LogViewerProcess scorvel(dir, "Scorvel");

    ProcessResult run = RunProcess(Quote(host.Exe()) + " --plugin " + Quote(BinDir() + "\\DUDERIZ.dll") + " ocr " +
                                       Quote(page1) + " " + Quote(page2) + " --out " + Quote(dir.File("scan1")) +
                                       " --out " + Quote(dir.File("scan2")) + " --engine-root " +
                                       engineRoot.HostArgument() + " --plugin-key " + pluginKey.HostArgument() +
                                       " --register-engine --engine-folder " + Quote(BinDir()),
                                   60000, adaptor.Environment());
    ASSERT_FALSE(run.timedOut) << run.output;
    ASSERT_EQ(0u, run.exitCode) << run.output;

    std::vector<ViewerRecord> records = pagenta.Records();
    struct Expected { const char* line; const char* message; };
    const Expected expected[] = {
        { "Line:0538", "Per Page..." },
        { "Line:0538", "Per Page..." },
        { "Line:0567", "1 nExportNum convert fail.." },
    };
    ASSERT_EQ(sizeof expected / sizeof expected[0], records.size()) << run.output;
    for (size_t i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(records[i].text);
        LiveLinePieces pieces;
        ASSERT_TRUE(SplitLiveLine(records[i].text, pieces));
        // "DUDERIZ.dll" is number 30 of the module table; the version is the project's 1.1.0.0.
        EXPECT_EQ(30 + std::stoul(pieces.thread), records[i].key);
        EXPECT_EQ("DUDERIZ.dll:100000000", pieces.module);
        EXPECT_EQ("DUDERIZ11", pieces.source);
        EXPECT_EQ(expected[i].line, pieces.line);
        EXPECT_EQ(expected[i].message, pieces.message);
    }
    EXPECT_TRUE(scorvel.Records().empty());
}
