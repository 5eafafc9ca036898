// A host killed during a scan: the recogniser that its adaptor started ends with it and leaves
// neither the document's file nor a temporary file.
#include "ReferenceFixture.h"
#include "Guard.h"
#include <cstdio>
#include <thread>

using namespace testing_support;
using namespace reference_tests;

namespace {

const int kText = 0;

std::vector<std::string> FilesLike(const std::string& pattern)
{
    std::vector<std::string> names;
    WIN32_FIND_DATAA fd;
    FindHandleGuard find(FindFirstFileA(pattern.c_str(), &fd));
    if (!find) return names;
    do {
        names.push_back(fd.cFileName);
    } while (FindNextFileA(find.Get(), &fd));
    return names;
}

} // namespace

TEST_F(ReferenceEngineTest, AKilledHostTakesItsRecogniserAlong)
{
    // The recogniser runs through a script that tells its process id and its parent's, the host's
    // process, before it becomes the recogniser (exec keeps both). It refuses to serve, so the
    // adaptor runs it once per document (the warm recogniser has a kill test of its own).
    const std::string ids = dir.File("recogniser.ids");
    const std::string script = dir.File("recogniser.sh");
    std::string idsUnix, scriptUnix;
    WriteTextFile(script, "");
    ASSERT_TRUE(wine.ToUnix(Wide(ids), idsUnix) && wine.ToUnix(Wide(script), scriptUnix));
    WriteTextFile(script, "#!/bin/sh\n[ \"$1\" = --serve ] && exit 64\necho \"$$ $PPID\" > '" + idsUnix + ".new' && mv '" + idsUnix + ".new' '" +
                              idsUnix + "'\nexec '" + std::string(kOcrBridge) + "' \"$@\"\n");
    ASSERT_EQ(0u, wine.Run({ "/bin/chmod", "755", scriptUnix }));
    WriteConfig(EngineConfigText(scriptUnix, "eng", "jobs = 1\n"));
    StoreSettings(kText, 0, 0);

    // One document that takes one worker far longer than the test waits.
    std::vector<std::string> pages(150, PageImage("english"));
    HostRun run;
    std::thread scan([&] { run = Scan(pages, { dir.File("scan.") }); });

    // The engine's start runs the recogniser once to check the language; the document's run is the
    // one whose temporary file appears.
    std::vector<std::string> temporary;
    EXPECT_TRUE(WaitFor([&] { return !(temporary = FilesLike(dir.File(".scan.txt.*"))).empty(); }, 60000))
        << "the recogniser made no temporary file";
    unsigned long recogniser = 0, host = 0;
    if (!temporary.empty()) std::sscanf(ReadTextFile(ids).c_str(), "%lu %lu", &recogniser, &host);
    const std::string pid = std::to_string(recogniser);
    // ".scan.txt.RANDOM.partial", owned by the lock file with its random part.
    const std::string random = temporary.empty() ? std::string() : temporary[0].substr(10, 12);
    EXPECT_TRUE(!temporary.empty() && temporary[0] == ".scan.txt." + random + ".partial")
        << (temporary.empty() ? std::string() : temporary[0]);
    EXPECT_TRUE(FileExists(dir.File(".ocr-bridge." + random + ".lock"))) << random;
    if (host == 0 || recogniser == 0) {
        scan.join();
        return;
    }
    EXPECT_EQ(0u, wine.Run({ "/bin/kill", "-KILL", std::to_string(host) }));
    const ULONGLONG killed = GetTickCount64();
    // Gone, or a zombie that its new parent has not reaped yet.
    const std::vector<std::string> alive = { "/bin/sh", "-c",
                                             "test -e /proc/" + pid + " && ! grep -q '^State:.*Z' /proc/" + pid + "/status" };
    const bool ended = WaitFor([&] { return wine.Run(alive) != 0; }, 20000);
    const ULONGLONG ms = GetTickCount64() - killed;
    std::printf("[ kill ] the recogniser ended %llu ms after its host\n", static_cast<unsigned long long>(ms));
    EXPECT_TRUE(ended) << "the recogniser runs on without its host";
    if (!ended) wine.Run({ "/bin/kill", "-KILL", pid });
    scan.join();

    EXPECT_FALSE(FileExists(dir.File("scan.txt"))) << "the recogniser wrote the document after its host was gone";
    EXPECT_EQ(std::vector<std::string>{}, FilesLike(dir.File(".scan.txt.*"))) << "a temporary file was left";
    EXPECT_EQ(std::vector<std::string>{}, FilesLike(dir.File(".ocr-bridge.*"))) << "a lock file was left";
}
