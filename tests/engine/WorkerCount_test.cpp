// The worker count's rule: affinity, memory and pages, whichever is smallest; --jobs wins.
#include "WorkerCount.h"
#include <gtest/gtest.h>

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
