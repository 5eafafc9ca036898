// The recogniser as a program: exit statuses, what a failed run leaves behind, and one real page.
// Runs build/native's ocr-bridge on a page rendered at build time.
#include "BridgeProcess.h"
#include "ExitStatus.h"
#include <sys/file.h>
#include <sys/prctl.h>
#include <chrono>
#include <iostream>
#include <thread>
#include <sched.h>
#include <spawn.h>

extern char** environ;

namespace {

using namespace bridge_process;
using namespace ocr_bridge;

const char kPage[] = OCR_BRIDGE_TEST_PAGE;
const char kColourPage[] = OCR_BRIDGE_TEST_PAGE_RGB;
const char kBilevelPage[] = OCR_BRIDGE_TEST_PAGE_BILEVEL;
// The page three times (grey, colour, black and white) as the frames of one TIFF.
const char kThreeFrames[] = OCR_BRIDGE_TEST_TIFF;

// Runs the program under taskset with the processors, its error output into errors; its exit status
// or -1.
int RunBridgeOn(const std::string& processors, const std::vector<std::string>& args, const std::string& errors)
{
    std::vector<std::string> all = { "taskset", "-c", processors, kProgram };
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    int started = posix_spawnp(&pid, "taskset", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// The processors this process may run on, in order.
std::vector<int> OwnProcessors()
{
    std::vector<int> cpus;
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return cpus;
    for (int i = 0; i < CPU_SETSIZE; ++i)
        if (CPU_ISSET(i, &set)) cpus.push_back(i);
    return cpus;
}

class OcrBridgeProgram : public testing::Test
{
protected:
    OcrBridgeProgram()
    {
        char pattern[] = "/tmp/ocr-bridge-test-XXXXXX";
        const char* made = mkdtemp(pattern);
        EXPECT_NE(nullptr, made);
        dir = made ? made : "/tmp";
        Write(dir + "/broken.png", "not an image\n");
    }
    ~OcrBridgeProgram() override
    {
        for (const std::string& n : Names(dir)) std::remove((dir + "/" + n).c_str());
        rmdir(dir.c_str());
    }
    std::string dir;
};

struct FailureCase
{
    const char* what;
    std::vector<std::string> args; // "@" stands for the scratch folder, "%" for the good page
    int status;
};

std::string Expand(const std::string& arg, const std::string& dir)
{
    if (arg == "%") return kPage;
    if (!arg.empty() && arg[0] == '@') return dir + arg.substr(1);
    return arg;
}

TEST_F(OcrBridgeProgram, EachFailureHasItsStatusAndLeavesNoFile)
{
    const FailureCase cases[] = {
        { "no arguments", {}, kExitUsage },
        { "unknown format", { "eng", "doc", "@/out", "%" }, kExitUsage },
        { "language list with a path", { "../eng", "text", "@/out", "%" }, kExitUsage },
        { "no language data", { "zzz", "text", "@/out", "%" }, kExitLanguageMissing },
        { "unreadable page", { "eng", "text", "@/out", "%", "@/broken.png" }, kExitUnreadableImage },
        { "missing page", { "eng", "pdf", "@/out", "@/absent.png" }, kExitUnreadableImage },
        { "output folder missing", { "eng", "rtf", "@/no/such/folder/out", "%" }, kExitWriteFailed },
    };
    for (const FailureCase& c : cases) {
        std::vector<std::string> args;
        for (const std::string& a : c.args) args.push_back(Expand(a, dir));
        EXPECT_EQ(c.status, RunBridge(args)) << c.what;
        std::vector<std::string> left = Names(dir);
        EXPECT_EQ(std::vector<std::string>{ "broken.png" }, left) << c.what << ": a file was left";
    }
}

TEST_F(OcrBridgeProgram, TheDefaultWorkerCountFollowsTheAffinityMask)
{
    const std::vector<int> own = OwnProcessors();
    // processors in the mask, files (the page or the TIFF of three frames), --jobs, the line's
    // start, then the pages recognised and the workers that recognised them
    const struct { size_t processors; size_t files; bool tiff; const char* jobs; const char* line; size_t pages;
                   size_t workers; } cases[] = {
        { 1, 3, false, nullptr, "workers: 1 by affinity (affinity 1,", 3, 1 },
        { 2, 3, false, nullptr, "workers: 2 by affinity (affinity 2,", 3, 2 },
        { 3, 2, false, nullptr, "workers: 2 by pages (affinity 3,", 2, 2 },
        { 1, 3, false, "3", "workers: 3 by jobs (jobs 3, affinity 1,", 3, 3 },
        { 2, 2, false, "4", "workers: 2 by pages (jobs 4, affinity 2,", 2, 2 },
        // Every frame is a page to recognise: one file of three frames has work for three workers.
        { 3, 1, true, nullptr, "workers: 3 by affinity (affinity 3,", 3, 3 },
        { 4, 1, true, nullptr, "workers: 3 by pages (affinity 4,", 3, 3 },
        { 2, 2, true, "8", "workers: 6 by pages (jobs 8, affinity 2,", 6, 6 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        if (own.size() < c.processors) {
            ADD_FAILURE() << "this test needs " << c.processors << " processors, the process may use " << own.size();
            continue;
        }
        std::string mask;
        for (size_t i = 0; i < c.processors; ++i) mask += (i ? "," : "") + std::to_string(own[i]);
        std::vector<std::string> args;
        if (c.jobs) args = { "--jobs", c.jobs };
        args.insert(args.end(), { "eng", "text", dir + "/out" });
        args.insert(args.end(), c.files, c.tiff ? kThreeFrames : kPage);
        const std::string errors = dir + "/errors";
        EXPECT_EQ(kExitOk, RunBridgeOn(mask, args, errors)) << Read(errors);
        const std::string text = Read(errors);
        const size_t at = text.find(std::string("ocr-bridge: ") + c.line);
        ASSERT_NE(std::string::npos, at) << text;
        const std::string line = text.substr(at, text.find('\n', at) - at);
        const std::string pages = ", pages " + std::to_string(c.pages) + ")";
        EXPECT_EQ(pages, line.substr(line.size() - std::min(line.size(), pages.size()))) << line;
        EXPECT_NE(std::string::npos, text.find("recognised " + std::to_string(c.pages) + " pages with " +
                                               std::to_string(c.workers) + " workers")) << text;
        std::remove(errors.c_str());
        std::remove((dir + "/out").c_str());
    }
}

// The memory bound of the workers' line ("memory N"), or -1.
long MemoryBound(const std::string& errors)
{
    const size_t at = errors.find(", memory ");
    return at == std::string::npos ? -1 : std::strtol(errors.c_str() + at + 9, nullptr, 10);
}

TEST_F(OcrBridgeProgram, AMultiPageTiffIsSizedByItsLargestFrame)
{
    const std::string small = dir + "/small.tif", mixed = dir + "/mixed.tif";
    // A small first frame and a large colour one (6000 x 6000: 137 MiB decoded) behind it.
    ASSERT_EQ(0, std::system(("convert -size 200x200 xc:white -compress LZW " + small).c_str()));
    ASSERT_EQ(0, std::system(("convert -size 200x200 xc:white -size 6000x6000 xc:red -type TrueColor -compress LZW " + mixed).c_str()));
    const std::string mask = std::to_string(OwnProcessors().front());
    long bounds[2] = {};
    const std::string files[2] = { small, mixed };
    for (int i = 0; i < 2; ++i) {
        const std::string errors = dir + "/errors";
        // A language without data: the workers are chosen, and the run ends before recognising.
        EXPECT_EQ(kExitLanguageMissing, RunBridgeOn(mask, { "zzz", "text", dir + "/out", files[i] }, errors));
        bounds[i] = MemoryBound(Read(errors));
        ASSERT_GT(bounds[i], 0) << Read(errors);
    }
    // An engine for the large frame holds about seven times what one for the small frame holds.
    EXPECT_LT(bounds[1] * 3, bounds[0]) << "small frame only: " << bounds[0] << ", with the large frame: " << bounds[1];
}

TEST_F(OcrBridgeProgram, ADocumentSaysItsWorkersOnceAndWhatItRecognisedOnlyWhenItSucceeded)
{
    const std::string errors = dir + "/errors";
    const std::string mask = std::to_string(OwnProcessors().front());
    // pages                                     status                 the last line
    const struct { std::vector<std::string> pages; int status; const char* last; } cases[] = {
        { { kPage, kPage }, kExitOk, "ocr-bridge: recognised 2 pages with " },
        { { dir + "/broken.png" }, kExitUnreadableImage, "ocr-bridge: cannot read the image page 1 (" },
        { { kPage, dir + "/broken.png" }, kExitUnreadableImage, "ocr-bridge: cannot read the image page 2 (" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.last);
        std::vector<std::string> args = { "eng", "text", dir + "/out" };
        args.insert(args.end(), c.pages.begin(), c.pages.end());
        EXPECT_EQ(c.status, RunBridgeOn(mask, args, errors));
        std::istringstream text(Read(errors));
        std::vector<std::string> lines;
        for (std::string line; std::getline(text, line);) lines.push_back(line);
        ASSERT_EQ(2u, lines.size()) << Read(errors);
        EXPECT_EQ(0u, lines[0].rfind("ocr-bridge: workers: ", 0)) << lines[0];
        EXPECT_EQ(0u, lines[1].rfind(c.last, 0)) << lines[1];
        std::remove((dir + "/out").c_str());
    }
}

TEST_F(OcrBridgeProgram, ADocumentOverItsDeadlineFailsAndLeavesNoFile)
{
    // One worker takes several seconds for these pages; the deadline is one second.
    std::vector<std::string> args = { "--jobs", "1", "--deadline", "1", "eng", "text", dir + "/out" };
    for (int i = 0; i < 60; ++i) args.push_back(kPage);
    EXPECT_EQ(kExitDeadline, RunBridge(args));
    EXPECT_EQ(std::vector<std::string>{ "broken.png" }, Names(dir));
}

TEST_F(OcrBridgeProgram, ADeadlinePerPageCountsEveryFrameOfATiff)
{
    // One file of 30 frames: 30 seconds for pages that take one worker a few; one second, had the
    // file counted as one page.
    const std::string tiff = dir + "/thirty.tif";
    std::string command = "convert";
    for (int i = 0; i < 10; ++i) command += std::string(" ") + kThreeFrames;
    ASSERT_EQ(0, std::system((command + " -compress LZW " + tiff).c_str()));
    EXPECT_EQ(kExitOk, RunBridge({ "--jobs", "1", "--deadline-per-page", "1", "eng", "text", dir + "/out", tiff }));
    const std::string text = Read(dir + "/out");
    EXPECT_EQ(29, std::count(text.begin(), text.end(), '\f')) << "30 pages, one form feed between each two";
}

TEST_F(OcrBridgeProgram, AFailedRunKeepsTheEarlierOutput)
{
    const std::string out = dir + "/out";
    Write(out, "earlier result");
    EXPECT_EQ(kExitUnreadableImage, RunBridge({ "eng", "text", out, kPage, dir + "/broken.png" }));
    EXPECT_EQ("earlier result", Read(out));
}

TEST_F(OcrBridgeProgram, RecognisesARenderedPageIntoEachFormat)
{
    struct { const char* format; const char* start; } formats[] = {
        { "text", "" }, { "pdf", "%PDF-" }, { "rtf", "{\\rtf1" }, { "xlsx", "PK" },
    };
    for (const auto& f : formats) {
        const std::string out = dir + "/out." + f.format;
        ASSERT_EQ(kExitOk, RunBridge({ "--psm", "4", "eng", f.format, out, kPage })) << f.format;
        std::string content = Read(out);
        EXPECT_EQ(0u, content.rfind(f.start, 0)) << f.format << " starts with " << content.substr(0, 8);
        if (std::string(f.format) == "text") {
            for (const char* word : { "Harbour", "inspection", "buoy", "eastern", "lanterns", "evening" })
                EXPECT_NE(std::string::npos, content.find(word)) << word << " not in:\n" << content;
        }
    }
    // Only the four results: no temporary file stays.
    EXPECT_EQ(5u, Names(dir).size());
}

TEST_F(OcrBridgeProgram, APdfIsTheSameWithOneWorkerOrManyAndKeepsThePageImages)
{
    // Grey and colour pages go into the PDF as their files hold them, 1-bit pages through the
    // renderer's own compression (which keeps black black); the mix makes the workers finish out
    // of page order.
    const std::vector<std::string> pages = { kPage, kColourPage, kBilevelPage, kPage, kColourPage, kBilevelPage, kPage };
    std::string pdfs[2];
    const char* jobs[] = { "1", "4" };
    for (int i = 0; i < 2; ++i) {
        // One output name for both: the PDF's title is the file's name.
        std::vector<std::string> args = { "--jobs", jobs[i], "--psm", "4", "eng", "pdf", dir + "/out" };
        args.insert(args.end(), pages.begin(), pages.end());
        ASSERT_EQ(kExitOk, RunBridge(args)) << jobs[i] << " workers";
        pdfs[i] = Read(dir + "/out");
    }
    ASSERT_EQ(0u, pdfs[0].rfind("%PDF-", 0));
    EXPECT_TRUE(Undated(pdfs[0]) == Undated(pdfs[1])) << "one worker and four wrote different PDFs";

    ASSERT_EQ(0, std::system(("pdfimages -png " + dir + "/out " + dir + "/image").c_str()));
    for (size_t p = 0; p < pages.size(); ++p) {
        char name[32];
        std::snprintf(name, sizeof name, "/image-%03zu.png", p);
        // compare exits 0 only when no pixel differs.
        const std::string compare = "compare -metric AE " + dir + name + " " + pages[p] + " null: 2>/dev/null";
        EXPECT_EQ(0, std::system(compare.c_str())) << "page " << p + 1 << " is not the page image";
    }
    std::system(("pdftotext " + dir + "/out " + dir + "/text").c_str());
    const std::string text = Read(dir + "/text");
    size_t found = 0;
    for (size_t at = text.find("Harbour"); at != std::string::npos; at = text.find("Harbour", at + 1)) ++found;
    EXPECT_EQ(pages.size(), found) << "the text layer:\n" << text;
}

} // namespace

namespace {

using Clock = std::chrono::steady_clock;

// A document that takes one worker far longer than any of these tests waits.
std::vector<std::string> LongRun(const std::string& output)
{
    std::vector<std::string> args = { "--jobs", "1", "eng", "text", output };
    for (int i = 0; i < 200; ++i) args.push_back(kPage);
    return args;
}

// The name of the temporary file for output NAME once it is there; empty after the time-out.
std::string WaitForTemporary(const std::string& dir, const std::string& name)
{
    const auto end = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < end) {
        for (const std::string& n : Names(dir))
            if (n.rfind("." + name + ".", 0) == 0 && n.find(".partial") != std::string::npos) return n;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::string();
}

// The id of a process that has ended.
pid_t EndedProcess()
{
    pid_t pid = fork();
    if (pid == 0) _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

} // namespace

TEST_F(OcrBridgeProgram, TheTemporaryFileOfAKilledRunGoesWithTheNextRun)
{
    pid_t pid = StartBridge(LongRun(dir + "/out"));
    ASSERT_GT(pid, 0);
    const std::string partial = WaitForTemporary(dir, "out");
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    ASSERT_FALSE(partial.empty()) << "the run made no temporary file";
    ASSERT_TRUE(Exists(dir + "/" + partial)) << "a SIGKILL cannot remove it: the next run must";
    EXPECT_EQ(kExitOk, RunBridge({ "eng", "text", dir + "/next", kPage }));
    EXPECT_EQ((std::vector<std::string>{ "broken.png", "next" }), Names(dir));
}

TEST_F(OcrBridgeProgram, ANewRunRemovesOnlyTemporaryFilesOfALockFileWhoseRunHasEnded)
{
    pid_t live = StartBridge(LongRun(dir + "/live"));
    ASSERT_GT(live, 0);
    const std::string livePartial = WaitForTemporary(dir, "live");
    const std::string ended = std::to_string(EndedProcess());
    const std::string self = std::to_string(getpid());
    // file                                          kept   why
    const struct { std::string name; bool kept; const char* why; } cases[] = {
        { livePartial, true, "its recogniser runs" },
        { ".notes.2023.partial", true, "a person's file" },
        { ".notes.2023.partial.pdf", true, "a person's file" },
        { ".out." + ended + ".partial", true, "no lock file has its random part" },
        { ".report.txt." + self + ".partial", true, "no lock file has its random part" },
        { ".ocr-bridge.a1b2c3d4e5f6.lock", false, "the lock file of an ended run" },
        { ".out.a1b2c3d4e5f6.partial", false, "its lock file's run has ended" },
        { ".out.pdf.a1b2c3d4e5f6.partial.pdf", false, "a PDF's, its lock file's run has ended" },
        { ".out.a1b2c3d4e5f6.partial.bak", true, "another ending" },
        { "out.a1b2c3d4e5f6.partial", true, "no leading dot: not a temporary name" },
        { ".a1b2c3d4e5f6.partial", true, "no name before the random part" },
        { ".ocr-bridge.heldheldheld.lock", true, "a process holds its lock" },
        { ".out.heldheldheld.partial", true, "a process holds its lock file's lock" },
        { ".ocr-bridge.short.lock", true, "not a name the recogniser makes" },
        { ".ocr-bridge.A1B2C3D4E5F6.lock", true, "not a name the recogniser makes" },
        { ".out.A1B2C3D4E5F6.partial", true, "its lock file is not one the recogniser makes" },
    };
    for (const auto& c : cases)
        if (c.name != livePartial) Write(dir + "/" + c.name, "mine\n");
    int held = open((dir + "/.ocr-bridge.heldheldheld.lock").c_str(), O_RDONLY);
    flock(held, LOCK_EX);

    EXPECT_EQ(kExitOk, RunBridge({ "eng", "text", dir + "/next", kPage }));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.kept, Exists(dir + "/" + c.name)) << c.why;
    }
    EXPECT_EQ("mine\n", Read(dir + "/.notes.2023.partial"));
    close(held);
    kill(live, SIGKILL);
    waitpid(live, nullptr, 0);
    EXPECT_FALSE(livePartial.empty()) << "the live run made no temporary file";
}

TEST_F(OcrBridgeProgram, ARecogniserEndsWithItsParentAndLeavesNoFile)
{
    // Orphans come to this process, which can then wait for the recogniser.
    ASSERT_EQ(0, prctl(PR_SET_CHILD_SUBREAPER, 1));
    // environment                   what it covers
    const struct { std::vector<std::string> unset; std::vector<std::pair<std::string, std::string>> set; const char* what; } cases[] = {
        { { "OMP_THREAD_LIMIT" }, {}, "the recogniser restarts itself for OpenMP's limit" },
        { {}, { { "OMP_THREAD_LIMIT", "1" } }, "the recogniser runs at once" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Options options;
        options.environment = c.set;
        options.unset = c.unset;
        int ids[2];
        ASSERT_EQ(0, pipe(ids));
        // The parent: starts the recogniser, tells its id and waits to be killed.
        pid_t parent = fork();
        if (parent == 0) {
            pid_t child = StartBridge(LongRun(dir + "/out"), options);
            (void)!write(ids[1], &child, sizeof child);
            pause();
            _exit(0);
        }
        close(ids[1]);
        pid_t recogniser = -1;
        ASSERT_EQ(static_cast<ssize_t>(sizeof recogniser), read(ids[0], &recogniser, sizeof recogniser));
        close(ids[0]);
        EXPECT_FALSE(WaitForTemporary(dir, "out").empty()) << "the recogniser made no temporary file";

        kill(parent, SIGKILL);
        waitpid(parent, nullptr, 0);
        const auto killed = Clock::now();
        bool ended = false;
        while (!ended && Clock::now() < killed + std::chrono::seconds(20)) {
            ended = waitpid(recogniser, nullptr, WNOHANG) == recogniser;
            if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - killed).count();
        std::cout << "[ " << c.what << " ] the recogniser ended " << ms << " ms after its parent\n";
        EXPECT_TRUE(ended) << "the recogniser runs on without its parent";
        if (!ended) {
            kill(recogniser, SIGKILL);
            waitpid(recogniser, nullptr, 0);
        }
        EXPECT_EQ(std::vector<std::string>{ "broken.png" }, Names(dir)) << "the recogniser left a file";
    }
}
