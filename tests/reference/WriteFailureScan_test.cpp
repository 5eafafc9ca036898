// Scans whose recogniser cannot write: a preloaded library (tests/engine/FailWrites.c) fails one
// write of the document's run with ENOSPC. The plug-in then reports the document as failed, and
// neither a file nor a temporary file is left.
#include "ReferenceFixture.h"
#include "Guard.h"
#include <cstdlib>

using namespace testing_support;
using namespace reference_tests;

namespace {

const char kFailWrites[] = DUDERIZ_FAIL_WRITES;

} // namespace

TEST_F(ReferenceEngineTest, AWriteThatFailsFailsTheDocument)
{
    const std::string script = dir.File("recogniser.sh");
    const std::string count = dir.File("writes.count");
    WriteTextFile(script, "");
    std::string scriptUnix, countUnix;
    ASSERT_TRUE(wine.ToUnix(Wide(script), scriptUnix) && wine.ToUnix(Wide(dir.Path()), countUnix));
    countUnix += "/writes.count";
    // FAIL_AT 0: count the document run's writes; N: fail the Nth. The script refuses to serve, so
    // each document is a run of its own.
    auto useRecogniser = [&](long failAt) {
        WriteTextFile(script, "#!/bin/sh\n[ \"$1\" = --serve ] && exit 64\nLD_PRELOAD='" + std::string(kFailWrites) + "' FAIL_WRITES_AT=" +
                                  std::to_string(failAt) + " FAIL_WRITES_COUNT='" + countUnix + "' exec '" +
                                  std::string(kOcrBridge) + "' \"$@\"\n");
        return wine.Run({ "/bin/chmod", "755", scriptUnix }) == 0;
    };
    WriteConfig(EngineConfigText(scriptUnix, "eng", "jobs = 1\n"));

    // format (settings index)   file
    const struct { int format; const char* file; } formats[] = {
        { 0, "scan.txt" }, { 1, "scan.pdf" }, { 2, "scan.rtf" }, { 3, "scan.xls" },
    };
    for (const auto& f : formats) {
        SCOPED_TRACE(f.file);
        StoreSettings(f.format, 0, 0);
        DeleteFileA(count.c_str());
        ASSERT_TRUE(useRecogniser(0));
        HostRun counted = Scan({ PageImage("english") }, { dir.File("scan.") });
        ASSERT_EQ(0u, counted.process.exitCode) << counted.process.output;
        ASSERT_TRUE(DeleteFileA(dir.File(f.file).c_str()));
        const long writes = std::atol(ReadTextFile(count).c_str());
        ASSERT_GT(writes, 0);
        // The last call, the recogniser's own close of the finished file, and one in the middle: for
        // the PDF and the workbook a write of the library, which does not report it.
        for (long failAt : { writes, (writes + 1) / 2 }) {
            SCOPED_TRACE("failing write " + std::to_string(failAt) + " of " + std::to_string(writes));
            ASSERT_TRUE(useRecogniser(failAt));
            HostRun run = Scan({ PageImage("english") }, { dir.File("scan.") });
            EXPECT_EQ(1u, run.process.exitCode) << run.process.output;
            EXPECT_EQ((std::vector<std::string>{ "ocr: document 1 has no output file " + dir.File(f.file) }),
                      run.Lines("ocr: document")) << run.process.output;
            EXPECT_FALSE(FileExists(dir.File(f.file)));
            EXPECT_EQ(std::vector<std::string>{}, HiddenFiles(dir.Path())) << "a temporary file was left";
        }
    }
}
