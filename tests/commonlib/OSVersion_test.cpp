// OSVersion under the Windows version that the prefix reports for one program.
#include "TestSupport.h"

using namespace testing_support;

TEST(OSVersion, Windows8OrLaterFollowsTheReportedVersion)
{
    // prefix version   expected report
    const std::pair<const char*, const char*> cases[] = { { "win7", "win8orlater=0" }, { "win10", "win8orlater=1" } };
    ScratchDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        std::string exe = std::string("OSVersionProbe_") + c.first + "_" + std::to_string(GetCurrentProcessId()) + ".exe";
        for (const char* dll : { "TavoCommonLib.dll", "libgcc_s_dw2-1.dll", "libstdc++-6.dll", "libwinpthread-1.dll" })
            if (!FileExists(dir.File(dll))) CopyFromBin(dll, dir.Path());
        CopyFromBin("OSVersionProbe.exe", dir.Path(), exe);
        ProgramVersion version(exe, c.first);
        ProcessResult r = RunProcess(Quote(dir.File(exe)));
        EXPECT_EQ(0u, r.exitCode) << r.output;
        EXPECT_NE(std::string::npos, r.output.find(c.second)) << r.output;
    }
}
