// The worker count's rule: affinity, memory and pages, whichever is smallest; --jobs wins. The
// memory: MemAvailable and the cgroup's limit (read from fixture files), with the kept engines.
#include "CgroupMemory.h"
#include "WorkerCount.h"
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

using namespace ocr_bridge;

namespace {

const unsigned long long kMiB = 1ull << 20;

} // namespace

TEST(OcrBridgeWorkers, TheSmallestLimitDecidesUnlessJobsAreGiven)
{
    const unsigned long long engine = 100 * kMiB;
    // jobs affinity memory (engines' worth) known pages pdf   workers reason      memory bound
    const struct { unsigned jobs; unsigned affinity; unsigned long long engines; bool known; size_t pages; bool pdf;
                   unsigned workers; const char* reason; unsigned bound; } cases[] = {
        { 0, 6, 100, true, 16, false, 6, "affinity", 100 },
        { 0, 15, 4, true, 16, false, 4, "memory", 4 },
        { 0, 15, 4, false, 16, false, 15, "affinity", 0 },   // no /proc/meminfo: no memory bound
        { 0, 6, 100, true, 3, false, 3, "pages", 100 },
        { 0, 6, 0, true, 16, false, 1, "memory", 1 },        // too little memory still runs one worker
        { 0, 0, 100, true, 16, false, 1, "affinity", 100 },  // an empty mask counts as one processor
        { 0, 15, 10, true, 16, true, 8, "memory", 8 },       // 8 workers and 2 spare engines for the PDF
        { 0, 15, 10, true, 16, false, 10, "memory", 10 },
        { 12, 6, 4, true, 16, false, 12, "jobs", 4 },        // --jobs wins over affinity and memory
        { 12, 6, 4, true, 5, false, 5, "pages", 4 },         // but never more workers than pages
    };
    for (const auto& c : cases) {
        WorkerLimits l;
        l.jobs = c.jobs;
        l.affinity = c.affinity;
        l.memoryKnown = c.known;
        l.memoryAvailable = c.engines * engine + engine / 2;
        l.engineBytes = engine;
        l.pages = c.pages;
        l.pdf = c.pdf;
        WorkerChoice w = ChooseWorkers(l);
        const std::string line = w.Describe(l);
        SCOPED_TRACE(line);
        EXPECT_EQ(c.workers, w.workers);
        EXPECT_EQ(c.reason, w.reason);
        EXPECT_EQ(c.bound, w.memoryBound);
        EXPECT_EQ(0u, line.rfind("workers: " + std::to_string(c.workers) + " by " + c.reason + " (", 0));
    }
}

TEST(OcrBridgeWorkers, SpareEnginesOnlyForThePdf)
{
    // workers  spare engines for a PDF
    const struct { size_t workers; size_t spare; } cases[] = { { 1, 1 }, { 4, 1 }, { 5, 2 }, { 6, 2 }, { 15, 4 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.workers);
        EXPECT_EQ(c.spare, SpareEnginesFor(c.workers, true));
        EXPECT_EQ(0u, SpareEnginesFor(c.workers, false));
    }
}

TEST(OcrBridgeWorkers, AnEngineHoldsItsLanguageDataAndTwiceThePage)
{
    EXPECT_EQ(kEngineBaseBytes + 2 * 8699840ull, EngineBytes(2480ull * 3508));
    // A header claiming an absurd size gives a huge estimate, not a small one by overflow.
    EXPECT_GT(EngineBytes(~0ull), 1ull << 60);
}

TEST(OcrBridgeWorkers, ReadsMemAvailableInKibibytes)
{
    // meminfo text                                                   found  bytes
    const struct { const char* text; bool found; unsigned long long bytes; } cases[] = {
        { "MemTotal:       24677376 kB\nMemFree:        22993920 kB\nMemAvailable:   24219556 kB\n", true,
          24219556ull * 1024 },
        { "MemAvailable: 12 kB", true, 12 * 1024 },
        { "MemTotal: 5 kB\nXMemAvailable: 7 kB\nMemAvailable:\t9 kB\n", true, 9 * 1024 },
        { "MemTotal: 5 kB\n", false, 0 },
        { "MemAvailable: kB\n", false, 0 },
        { "MemAvailable: 12", false, 0 },
        { "MemAvailable: 12 MB\n", false, 0 },
        { "MemAvailable: 99999999999999999999 kB\n", false, 0 },
        { "", false, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        unsigned long long bytes = 0xdeadbeef;
        EXPECT_EQ(c.found, ParseMemAvailable(c.text, bytes));
        EXPECT_EQ(c.found ? c.bytes : 0xdeadbeefull, bytes);
    }
}

namespace {

// A root folder of fixture files standing in for /proc and /sys, removed with what it holds.
class FixtureRoot
{
public:
    FixtureRoot()
    {
        char pattern[] = "/tmp/ocr-bridge-cgroup-XXXXXX";
        const char* made = mkdtemp(pattern);
        EXPECT_NE(nullptr, made);
        m_path = made ? made : "/nonexistent";
    }
    ~FixtureRoot() { std::system(("rm -rf '" + m_path + "'").c_str()); }
    FixtureRoot(const FixtureRoot&) = delete;
    FixtureRoot& operator=(const FixtureRoot&) = delete;
    // Writes root/PATH with the text, making its folders.
    void Write(const std::string& path, const std::string& text) const
    {
        size_t at = 0;
        while ((at = path.find('/', at + 1)) != std::string::npos) mkdir((m_path + path.substr(0, at)).c_str(), 0700);
        std::ofstream(m_path + path) << text;
    }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

const char kV2[] = "/sys/fs/cgroup";
const char kV1[] = "/sys/fs/cgroup/memory";

} // namespace

TEST(OcrBridgeWorkers, FindsWhatTheCgroupHasLeftInV1AndV2)
{
    const unsigned long long none = 0xdeadbeef;
    // /proc/self/cgroup, then files (path under the root, content)                     found  bytes left
    const struct { const char* what; const char* cgroup; std::vector<std::pair<std::string, std::string>> files;
                   bool found; unsigned long long left; } cases[] = {
        { "v2 limit on the process's own cgroup", "0::/user.slice/scan.scope\n",
          { { std::string(kV2) + "/user.slice/scan.scope/memory.max", "1073741824\n" },
            { std::string(kV2) + "/user.slice/scan.scope/memory.current", "268435456\n" },
            { std::string(kV2) + "/user.slice/memory.max", "max\n" },
            { std::string(kV2) + "/user.slice/memory.current", "999999999999\n" } },
          true, 768 * kMiB },
        { "v2 tighter limit on an ancestor", "0::/box/inner\n",
          { { std::string(kV2) + "/box/inner/memory.max", "max\n" },
            { std::string(kV2) + "/box/inner/memory.current", "1\n" },
            { std::string(kV2) + "/box/memory.max", "536870912\n" },
            { std::string(kV2) + "/box/memory.current", "419430400\n" } },
          true, 112 * kMiB },
        { "v2 without a limit", "0::/user.slice\n",
          { { std::string(kV2) + "/user.slice/memory.max", "max\n" },
            { std::string(kV2) + "/user.slice/memory.current", "4096\n" } },
          false, none },
        { "v2 in a container's own namespace", "0::/\n",
          { { std::string(kV2) + "/memory.max", "209715200\n" }, { std::string(kV2) + "/memory.current", "104857600\n" } },
          true, 100 * kMiB },
        { "v2 used beyond the limit", "0::/full\n",
          { { std::string(kV2) + "/full/memory.max", "1000\n" }, { std::string(kV2) + "/full/memory.current", "5000\n" } },
          true, 0 },
        { "v1 limit", "12:memory:/docker/abc\n5:cpu,cpuacct:/docker/abc\n",
          { { std::string(kV1) + "/docker/abc/memory.limit_in_bytes", "2147483648\n" },
            { std::string(kV1) + "/docker/abc/memory.usage_in_bytes", "1073741824\n" } },
          true, 1024 * kMiB },
        { "v1 unlimited", "4:memory:/user.slice\n",
          { { std::string(kV1) + "/user.slice/memory.limit_in_bytes", "9223372036854771712\n" },
            { std::string(kV1) + "/user.slice/memory.usage_in_bytes", "1073741824\n" } },
          false, none },
        { "v1 host path in a container: its cgroup at the mount's root", "4:memory:/docker/abc\n",
          { { std::string(kV1) + "/memory.limit_in_bytes", "524288000\n" },
            { std::string(kV1) + "/memory.usage_in_bytes", "104857600\n" } },
          true, 400 * kMiB },
        { "v1 memory among other controllers, hybrid with v2: the smaller", "7:blkio,memory:/a\n0::/a\n",
          { { std::string(kV1) + "/a/memory.limit_in_bytes", "3145728000\n" },
            { std::string(kV1) + "/a/memory.usage_in_bytes", "0\n" },
            { std::string(kV2) + "/a/memory.max", "314572800\n" }, { std::string(kV2) + "/a/memory.current", "0\n" } },
          true, 300 * kMiB },
        { "unreadable figures", "0::/odd\n",
          { { std::string(kV2) + "/odd/memory.max", "lots\n" }, { std::string(kV2) + "/odd/memory.current", "1\n" } },
          false, none },
        { "no memory controller", "3:cpu:/x\n", {}, false, none },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FixtureRoot root;
        root.Write("/proc/self/cgroup", c.cgroup);
        for (const auto& f : c.files) root.Write(f.first, f.second);
        unsigned long long left = none;
        EXPECT_EQ(c.found, CgroupMemoryLeft(root.Path(), left));
        EXPECT_EQ(c.left, left);
    }
    unsigned long long left = none;
    EXPECT_FALSE(CgroupMemoryLeft("/nonexistent-root", left)) << "no /proc/self/cgroup";
    EXPECT_EQ(none, left);
}

TEST(OcrBridgeWorkers, AContainersLimitAndTheKeptEnginesDecideTheMemory)
{
    const unsigned long long engine = 100 * kMiB;
    // MemAvailable      cgroup left         kept engines     workers  reason
    const struct { bool available; unsigned long long availableBytes; bool cgroup; unsigned long long cgroupLeft;
                   unsigned long long kept; unsigned workers; const char* reason; } cases[] = {
        { true, 8192 * kMiB, false, 0, 0, 8, "affinity" },
        { true, 8192 * kMiB, true, 250 * kMiB, 0, 2, "memory" },           // the container's limit
        { true, 250 * kMiB, true, 8192 * kMiB, 0, 2, "memory" },           // the machine's memory
        { false, 0, true, 350 * kMiB, 0, 3, "memory" },                    // no /proc/meminfo
        { true, 150 * kMiB, false, 0, 4 * kEngineBaseBytes, 3, "memory" },  // kept engines come back
        { true, 8192 * kMiB, true, 50 * kMiB, 4 * kEngineBaseBytes, 2, "memory" },
        { false, 0, false, 0, 0, 8, "affinity" },                          // nothing known: no memory bound
    };
    for (const auto& c : cases) {
        MemoryFigures m;
        m.available = c.available;
        m.availableBytes = c.availableBytes;
        m.cgroup = c.cgroup;
        m.cgroupLeft = c.cgroupLeft;
        m.keptBytes = c.kept;
        WorkerLimits l;
        l.affinity = 8;
        l.pages = 16;
        l.engineBytes = engine;
        l.memoryKnown = DocumentMemory(m, l.memoryAvailable);
        const WorkerChoice w = ChooseWorkers(l);
        SCOPED_TRACE(w.Describe(l));
        EXPECT_EQ(c.available || c.cgroup, l.memoryKnown);
        EXPECT_EQ(c.workers, w.workers);
        EXPECT_EQ(c.reason, w.reason);
    }
}
