// The reference adaptor's warm recogniser under Wine: a copy of build/native's ocr-bridge in the
// test's engine folder, so that the servers of this test are told apart from any other by their
// program's path.
#include "ReferenceFixture.h"
#include "EngineConfig.h"
#include "Guard.h"
#include <algorithm>
#include <cstring>
#include <thread>

using namespace testing_support;
using namespace reference_tests;
using namespace reference_engine;

namespace {

typedef int (*PFN_Init)(void* enginePathArea, void* infoBlock);
typedef int (*PFN_Multi)(int mode, const wchar_t* imageList, int language, int format, const wchar_t* outputPath);

class WarmEngineTest : public testing::Test
{
protected:
    WarmEngineTest() : engineFolder(dir.MakeDir("engine"))
    {
        CopyFromBin("reference\\QUEN_OCR32_DLL.dll", engineFolder, "QUEN_OCR32_DLL.dll");
        EXPECT_TRUE(wine.ToUnix(Wide(engineFolder), unixEngineFolder));
        recogniser = unixEngineFolder + "/ocr-bridge";
        EXPECT_EQ(0u, wine.Run({ "/bin/cp", kOcrBridge, recogniser }));
        WriteTextFile(engineFolder + "\\" + kConfigFileName, EngineConfigText("ocr-bridge", "eng", "jobs = 1\n"));
        EXPECT_TRUE(wine.ToUnix(Wide(dir.File("pids.txt")), unixPids));
    }
    ~WarmEngineTest() override
    {
        for (unsigned long pid : Servers()) wine.Run({ "/bin/kill", "-KILL", std::to_string(pid) });
    }

    // The running processes of this test's recogniser copy.
    std::vector<unsigned long> Servers() const
    {
        const std::string script =
            "{ for p in /proc/[0-9]*; do "
            "[ \"$(tr '\\0' '\\n' 2>/dev/null < $p/cmdline | head -n 1)\" = \"$1\" ] && "
            "! grep -q '^State:.*Z' $p/status 2>/dev/null && echo ${p#/proc/}; "
            "done; true; } > \"$2\"";
        EXPECT_EQ(0u, wine.Run({ "/bin/sh", "-c", script, "sh", recogniser, unixPids }));
        std::vector<unsigned long> pids;
        const std::string text = ReadTextFile(dir.File("pids.txt"));
        for (size_t pos = 0; pos < text.size();) {
            size_t end = text.find('\n', pos);
            if (end == std::string::npos) end = text.size();
            if (end > pos) pids.push_back(std::strtoul(text.substr(pos, end - pos).c_str(), nullptr, 10));
            pos = end + 1;
        }
        return pids;
    }
    // Waits up to ten seconds for the servers to be exactly want; the milliseconds it took, or -1.
    long WaitForServers(const std::vector<unsigned long>& want) const
    {
        const DWORD start = GetTickCount();
        while (GetTickCount() - start < 10000) {
            if (Servers() == want) return static_cast<long>(GetTickCount() - start);
            Sleep(20);
        }
        return -1;
    }

    ScratchDir dir;
    std::string engineFolder;
    std::string unixEngineFolder;
    std::string recogniser;
    std::string unixPids;
    WineBridge wine;
};

// The adaptor loaded into this test, as the plug-in loads it.
class Adaptor
{
public:
    Adaptor() : m_module(LoadLibraryA((BinDir() + "\\reference\\ZELOCR.dll").c_str()))
    {
        init = reinterpret_cast<PFN_Init>(reinterpret_cast<void*>(GetProcAddress(m_module, "ZELInitializeEngine")));
        multi = reinterpret_cast<PFN_Multi>(reinterpret_cast<void*>(GetProcAddress(m_module, "ZELMultiImage2File")));
        EXPECT_TRUE(init && multi) << "the reference adaptor lacks its entries";
    }
    ~Adaptor() { Free(); }
    void Free()
    {
        if (m_module) FreeLibrary(m_module);
        m_module = nullptr;
    }
    int Init(const std::string& enginePath)
    {
        std::vector<wchar_t> area(16640 / sizeof(wchar_t), 0);
        std::wstring w = Wide(enginePath);
        std::copy(w.begin(), w.end(), area.begin());
        unsigned char block[128] = {};
        return init(area.data(), block);
    }
    int Convert(const std::vector<std::string>& pages, const std::string& output)
    {
        std::string list;
        for (const std::string& p : pages) list += p + ",";
        return multi(1, Wide(list).c_str(), 0, 0, Wide(output).c_str());
    }
    PFN_Init init = nullptr;
    PFN_Multi multi = nullptr;

private:
    HMODULE m_module;
};

} // namespace

TEST_F(WarmEngineTest, TheServerEndsWithItsKilledHost)
{
    const std::string report = dir.File("report.txt");
    const std::string output = dir.File("out.txt");
    std::string command = Quote(BinDir() + "\\WarmHost.exe") + " " + Quote(BinDir() + "\\reference\\ZELOCR.dll") + " " +
                          Quote(engineFolder + "\\QUEN_OCR32_DLL.dll") + " " + Quote(PageImage("english")) + " " +
                          Quote(output) + " " + Quote(report);
    HandleGuard process(StartProcess(command));
    ASSERT_TRUE(process.Valid()) << command;
    // A failed check must not leave the host waiting forever.
    struct Ender
    {
        HANDLE h;
        ~Ender() { TerminateProcess(h, 1); }
    } ender{ process.Get() };

    std::vector<std::string> lines;
    for (DWORD start = GetTickCount(); GetTickCount() - start < 60000; Sleep(50)) {
        lines = OutputLines(ReadTextFile(report));
        if (lines.size() == 3 || WaitForSingleObject(process.Get(), 0) == WAIT_OBJECT_0) break;
    }
    ASSERT_EQ(3u, lines.size()) << "the host did not report";
    EXPECT_EQ("init 0", lines[1]);
    EXPECT_EQ("document 0", lines[2]);
    EXPECT_NE(std::string::npos, ReadTextFile(output).find("Harbour"));
    const std::vector<unsigned long> servers = Servers();
    ASSERT_EQ(1u, servers.size()) << "one warm recogniser serves the host";

    const std::string host = lines[0].substr(5);
    ASSERT_NE("0", host) << "the host has no Linux process id";
    ASSERT_EQ(0u, wine.Run({ "/bin/kill", "-KILL", host }));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process.Get(), 10000));
    const long ms = WaitForServers({});
    EXPECT_GE(ms, 0) << "the warm recogniser outlived its host";
    std::printf("the warm recogniser ended within %ld ms of its host's kill\n", ms);
}

TEST_F(WarmEngineTest, ACrashedServerFailsOnlyItsDocumentAndTheNextStartsAnother)
{
    Adaptor adaptor;
    ASSERT_TRUE(adaptor.init);
    ASSERT_EQ(kInitOk, adaptor.Init(engineFolder + "\\QUEN_OCR32_DLL.dll"));
    const std::vector<unsigned long> first = Servers();
    ASSERT_EQ(1u, first.size());
    const std::string page = PageImage("english");
    ASSERT_EQ(0, adaptor.Convert({ page }, dir.File("one.txt")));
    EXPECT_EQ(first, Servers()) << "the document went to the server of the engine's start";

    // One worker takes many seconds for these pages; the server is killed while it works.
    int result = -1;
    std::thread document([&] { result = adaptor.Convert(std::vector<std::string>(60, page), dir.File("long.txt")); });
    Sleep(1000);
    wine.Run({ "/bin/kill", "-KILL", std::to_string(first[0]) });
    document.join();
    EXPECT_EQ(static_cast<int>(kSpawnKilled), result);
    EXPECT_FALSE(FileExists(dir.File("long.txt")));

    EXPECT_EQ(0, adaptor.Convert({ page }, dir.File("two.txt")));
    const std::vector<unsigned long> second = Servers();
    ASSERT_EQ(1u, second.size());
    EXPECT_NE(first, second);
    EXPECT_EQ(ReadTextFile(dir.File("one.txt")), ReadTextFile(dir.File("two.txt")));

    // Killed between documents: the next document notices before it is sent.
    wine.Run({ "/bin/kill", "-KILL", std::to_string(second[0]) });
    ASSERT_GE(WaitForServers({}), 0);
    EXPECT_EQ(0, adaptor.Convert({ page }, dir.File("three.txt")));
    EXPECT_EQ(ReadTextFile(dir.File("one.txt")), ReadTextFile(dir.File("three.txt")));
}

TEST_F(WarmEngineTest, AnotherEngineStartOrTheAdaptorsReleaseEndsTheServer)
{
    Adaptor adaptor;
    ASSERT_TRUE(adaptor.init);
    ASSERT_EQ(kInitOk, adaptor.Init(engineFolder + "\\QUEN_OCR32_DLL.dll"));
    const std::vector<unsigned long> first = Servers();
    ASSERT_EQ(1u, first.size());
    ASSERT_EQ(kInitOk, adaptor.Init(engineFolder + "\\QUEN_OCR32_DLL.dll"));
    std::vector<unsigned long> second = Servers();
    // The first may take a moment to see its connection close.
    for (DWORD start = GetTickCount(); second.size() > 1 && GetTickCount() - start < 10000; Sleep(20)) second = Servers();
    ASSERT_EQ(1u, second.size());
    EXPECT_NE(first, second);

    // A failed start leaves no server either.
    WriteTextFile(engineFolder + "\\" + kConfigFileName, EngineConfigText("ocr-bridge", "zzz"));
    EXPECT_EQ(kInitFailed, adaptor.Init(engineFolder + "\\QUEN_OCR32_DLL.dll"));
    EXPECT_GE(WaitForServers({}), 0) << "a server outlived a failed engine start";

    WriteTextFile(engineFolder + "\\" + kConfigFileName, EngineConfigText("ocr-bridge", "eng"));
    ASSERT_EQ(kInitOk, adaptor.Init(engineFolder + "\\QUEN_OCR32_DLL.dll"));
    ASSERT_EQ(1u, Servers().size());
    adaptor.Free();
    EXPECT_GE(WaitForServers({}), 0) << "the server outlived the adaptor";
}

TEST_F(WarmEngineTest, AStrangerOnThePortIsRefusedAndTheScanGoesOn)
{
    // The stranger runs as another user (nobody), which takes root to arrange.
    if (wine.Run({ "/bin/sh", "-c", "[ \"$(id -u)\" = 0 ] && command -v setpriv >/dev/null && [ -x /usr/bin/python3 ] && id nobody >/dev/null" }) != 0)
        GTEST_SKIP() << "needs root and setpriv to run a racer as the user nobody";
    // A root folder closed to other users (a chroot made in a private temporary folder) lets
    // nobody start no program at all.
    if (wine.Run({ "/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "/usr/bin/python3", "-c", "pass" }) != 0)
        GTEST_SKIP() << "the user nobody cannot run programs on this machine (is / open to other users?)";
    std::string unixDir;
    ASSERT_TRUE(wine.ToUnix(Wide(dir.File("racer")), unixDir));
    // A folder of its own (the project's may be closed to other users); the racer runs in the
    // background.
    const std::string racer = kRacerScript;
    const std::string start =
        "set -e; d=$(mktemp -d /tmp/duderiz-racer.XXXXXX); chmod 755 \"$d\"; install -d -o nobody \"$d/out\"; "
        "cp \"$2\" \"$d/racer.py\"; chmod 644 \"$d/racer.py\"; echo \"$d\" > \"$1\"; "
        "setpriv --reuid=nobody --regid=nogroup --clear-groups /usr/bin/python3 \"$d/racer.py\" \"$d/out/report\" "
        "\"$d/out/stop\" \"$d/out/port\" </dev/null >/dev/null 2>\"$d/errors\" &";
    ASSERT_EQ(0u, wine.Run({ "/bin/sh", "-c", start, "sh", unixDir, racer }));
    std::string folder = ReadTextFile(dir.File("racer"));
    folder.erase(folder.find_last_not_of("\n") + 1);
    ASSERT_FALSE(folder.empty());
    struct Cleanup
    {
        WineBridge& wine;
        std::string folder;
        ~Cleanup() { wine.Run({ "/bin/rm", "-rf", folder }); }
    } cleanup{ wine, folder };
    // The recogniser's launcher tells the racer its port and waits until the racer has connected,
    // so the stranger is there first whatever the machine's speed.
    WriteTextFile(engineFolder + "\\racing-recogniser.sh",
                  "#!/bin/sh\nif [ \"$1\" = --serve ]; then echo \"$2\" > '" + folder + "/out/port.new' && mv '" + folder +
                      "/out/port.new' '" + folder + "/out/port'; i=0; while [ ! -e '" + folder +
                      "/out/ready' ] && [ $i -lt 3000 ]; do sleep 0.01; i=$((i+1)); done; fi\nexec '" + recogniser +
                      "' \"$@\"\n");
    ASSERT_EQ(0u, wine.Run({ "/bin/chmod", "755", unixEngineFolder + "/racing-recogniser.sh" }));
    if (wine.Run({ "/bin/sh", "-c", "i=0; while [ ! -e \"$1/out/up\" ] && [ $i -lt 300 ]; do sleep 0.1; i=$((i+1)); done; [ -e \"$1/out/up\" ]",
                   "sh", folder }) != 0) {
        wine.Run({ "/bin/sh", "-c", "{ ls -la \"$1\" \"$1/out\"; cat \"$1/errors\"; } > \"$2\" 2>&1", "sh", folder, unixDir + ".errors" });
        FAIL() << "the racer did not start: " << ReadTextFile(dir.File("racer.errors"));
    }
    WriteTextFile(engineFolder + "\\" + kConfigFileName, EngineConfigText("racing-recogniser.sh", "eng", "jobs = 1\n"));

    Adaptor adaptor;
    ASSERT_TRUE(adaptor.init);
    ASSERT_EQ(kInitOk, adaptor.Init(engineFolder + "\\QUEN_OCR32_DLL.dll"));
    EXPECT_EQ(1u, Servers().size()) << "the warm recogniser serves despite the stranger";
    const std::string output = dir.File("out.txt");
    EXPECT_EQ(0, adaptor.Convert({ PageImage("english") }, output));
    EXPECT_NE(std::string::npos, ReadTextFile(output).find("Harbour"));

    ASSERT_EQ(0u, wine.Run({ "/bin/sh", "-c", "touch \"$1/out/stop\"; i=0; while [ ! -e \"$1/out/report\" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i+1)); done; cp \"$1/out/report\" \"$2\"",
                             "sh", folder, unixDir + ".report" }));
    const std::string report = ReadTextFile(dir.File("racer.report"));
    std::printf("[ racer ]\n%s", report.c_str());
    EXPECT_NE(std::string::npos, report.find("connected ")) << "the racer never reached the adaptor's port: " << report;
    EXPECT_EQ(std::string::npos, report.find("received ")) << "the adaptor sent the stranger something: " << report;
    EXPECT_EQ(std::string::npos, report.find("read the secret")) << report;
    EXPECT_NE(std::string::npos, report.find("end")) << report;
}

