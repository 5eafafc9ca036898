// The recogniser when its writes fail: a preloaded library (FailWrites.c) fails one write, flush,
// close or fsync of a regular file with ENOSPC, for each N of the calls one run of a format makes;
// and file-size limits below and above the file's size. Every run either exits 0 with the whole
// file, or exits with the write-failure status and leaves the folder as it was: the earlier
// result under the output's name, or none, and no temporary file.
#include "BridgeProcess.h"
#include "ExitStatus.h"
#include <iostream>

using namespace bridge_process;
using namespace ocr_bridge;

namespace {

const char kPage[] = OCR_BRIDGE_TEST_PAGE;
const char kFailWrites[] = OCR_BRIDGE_FAIL_WRITES;

struct Format
{
    const char* name;
    const char* file;
    // The loop over the calls runs in parts, each its own test, so that CTest runs them side by side.
    int part = 0;
    int parts = 1;
};

void PrintTo(const Format& f, std::ostream* out) { *out << f.name << " " << f.part + 1 << "/" << f.parts; }

// What a reader makes of a result; two complete results of the same page read the same.
std::string Readable(const Format& f, const std::string& path, const std::string& scratch)
{
    const std::string name = f.name;
    if (name == "text" || name == "rtf") return Read(path);
    if (name == "pdf") {
        const std::string text = scratch + "/pdf.txt";
        // qpdf exits 0 only for a file without damage; pdftotext reads the text layer.
        if (std::system(("qpdf --check '" + path + "' >/dev/null 2>&1").c_str()) != 0) return "damaged PDF";
        if (std::system(("pdftotext '" + path + "' '" + text + "' 2>/dev/null").c_str()) != 0) return "unreadable PDF";
        return Undated(Read(path)) + Read(text);
    }
    const std::string cells = scratch + "/cells.csv";
    if (std::system(("xlsx2csv -a '" + path + "' '" + cells + "' >/dev/null 2>&1 && test -s '" + cells + "'").c_str()) != 0)
        return "unreadable workbook";
    return Read(cells);
}

std::vector<std::string> Arguments(const Format& f, const std::string& output)
{
    return { "--jobs", "1", "--psm", "4", "eng", f.name, output, kPage };
}

class WriteFailureRuns : public testing::TestWithParam<Format>
{
protected:
    // One run without a failure: the number of counted calls, and how a reader sees the result.
    void Baseline()
    {
        ScratchFolder base;
        Options counting;
        counting.environment = { { "LD_PRELOAD", kFailWrites }, { "FAIL_WRITES_COUNT", base.File("count") } };
        const std::string out = base.File(GetParam().file);
        ASSERT_EQ(kExitOk, RunBridge(Arguments(GetParam(), out), counting));
        calls = std::atol(Read(base.File("count")).c_str());
        size = static_cast<long long>(Read(out).size());
        expected = Readable(GetParam(), out, base.Path());
    }

    // Checks a run that was meant to fail or may have got through.
    void ExpectWholeOrNothing(int status, const ScratchFolder& dir, const std::vector<std::string>& before,
                              const std::string& earlier, bool mustFail)
    {
        const std::string out = dir.File(GetParam().file);
        if (status == kExitOk && !mustFail) {
            EXPECT_TRUE(expected == Readable(GetParam(), out, scratch.Path())) << "a run that exited 0 left another file";
            std::vector<std::string> names = Names(dir.Path());
            EXPECT_EQ(before.size() + (earlier.empty() ? 1 : 0), names.size()) << "a temporary file was left";
            return;
        }
        EXPECT_EQ(kExitWriteFailed, status);
        EXPECT_EQ(before, Names(dir.Path())) << "the folder changed";
        if (!earlier.empty()) EXPECT_TRUE(earlier == Read(out)) << "the earlier result changed";
    }

    ScratchFolder scratch;
    long calls = 0;
    long long size = 0;
    std::string expected;
};

class EachWrite : public WriteFailureRuns
{
};
class FileSizeLimit : public WriteFailureRuns
{
};

TEST_P(EachWrite, FailedGivesTheWholeFileOrNone)
{
    Baseline();
    ASSERT_GT(calls, 0) << "the library counted no write";
    std::cout << "[ " << GetParam().name << " ] " << calls << " writes; this part fails every " << GetParam().parts
              << ". from the " << GetParam().part + 1 << ".\n";
    RecordProperty("writes", static_cast<int>(calls));
    long failed = 0, runs = 0;
    for (long n = 1 + GetParam().part; n <= calls; n += GetParam().parts) {
        ++runs;
        SCOPED_TRACE("failing call " + std::to_string(n) + " of " + std::to_string(calls));
        ScratchFolder dir;
        // Every other run has an earlier result under the output's name.
        const std::string earlier = n % 2 ? "earlier result " + std::to_string(n) : "";
        if (!earlier.empty()) Write(dir.File(GetParam().file), earlier);
        const std::vector<std::string> before = Names(dir.Path());
        Options options;
        options.environment = { { "LD_PRELOAD", kFailWrites }, { "FAIL_WRITES_AT", std::to_string(n) } };
        const int status = RunBridge(Arguments(GetParam(), dir.File(GetParam().file)), options);
        if (status != kExitOk) ++failed;
        ExpectWholeOrNothing(status, dir, before, earlier, false);
    }
    // Most failed calls are the file's own: a run that hid them all would show here.
    EXPECT_GT(failed, runs / 2) << failed << " of " << runs << " runs failed";
}

TEST_P(FileSizeLimit, BelowTheFileFailsTheRun)
{
    Baseline();
    // limit, in bytes of the finished file   it must fail
    const struct { long long limit; bool mustFail; } cases[] = {
        { 0, true },
        { size / 2, true },
        { size - 1, true },
        { size * 4, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("limit " + std::to_string(c.limit) + " for a file of " + std::to_string(size));
        ScratchFolder dir;
        const std::string earlier = "earlier result";
        Write(dir.File(GetParam().file), earlier);
        const std::vector<std::string> before = Names(dir.Path());
        Options options;
        options.fileSizeLimit = c.limit;
        const int status = RunBridge(Arguments(GetParam(), dir.File(GetParam().file)), options);
        if (!c.mustFail) EXPECT_EQ(kExitOk, status);
        ExpectWholeOrNothing(status, dir, before, earlier, c.mustFail);
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, FileSizeLimit,
                         testing::Values(Format{ "text", "out.txt" }, Format{ "pdf", "out.pdf" },
                                         Format{ "rtf", "out.rtf" }, Format{ "xlsx", "out.xls" }),
                         [](const testing::TestParamInfo<Format>& info) { return std::string(info.param.name); });
INSTANTIATE_TEST_SUITE_P(Formats, EachWrite,
                         testing::Values(Format{ "text", "out.txt" }, Format{ "pdf", "out.pdf", 0, 2 },
                                         Format{ "pdf", "out.pdf", 1, 2 }, Format{ "rtf", "out.rtf" },
                                         Format{ "xlsx", "out.xls", 0, 4 }, Format{ "xlsx", "out.xls", 1, 4 },
                                         Format{ "xlsx", "out.xls", 2, 4 }, Format{ "xlsx", "out.xls", 3, 4 }),
                         [](const testing::TestParamInfo<Format>& info) {
                             return std::string(info.param.name) +
                                    (info.param.parts > 1 ? "_part" + std::to_string(info.param.part + 1) : "");
                         });

} // namespace
