// The recogniser as a program: exit statuses, what a failed run leaves behind, and one real page.
// Runs build/native's ocr-bridge on a page rendered at build time.
#include "ExitStatus.h"
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

using namespace ocr_bridge;

const char kProgram[] = OCR_BRIDGE_PROGRAM;
const char kPage[] = OCR_BRIDGE_TEST_PAGE;
const char kColourPage[] = OCR_BRIDGE_TEST_PAGE_RGB;
const char kBilevelPage[] = OCR_BRIDGE_TEST_PAGE_BILEVEL;

// The program's exit status, its error output discarded; -1 when it did not end normally.
int RunBridge(const std::vector<std::string>& args)
{
    std::vector<std::string> all = { kProgram };
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(&a[0]);
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int started = posix_spawn(&pid, kProgram, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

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

std::string Read(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..") names.push_back(n);
        }
        closedir(d);
    }
    return names;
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
    // processors in the mask  pages  --jobs  the line's start
    const struct { size_t processors; size_t pages; const char* jobs; const char* line; } cases[] = {
        { 1, 3, nullptr, "workers: 1 by affinity (affinity 1," },
        { 2, 3, nullptr, "workers: 2 by affinity (affinity 2," },
        { 3, 2, nullptr, "workers: 2 by pages (affinity 3," },
        { 1, 3, "3", "workers: 3 by jobs (jobs 3, affinity 1," },
        { 2, 2, "4", "workers: 2 by pages (jobs 4, affinity 2," },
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
        args.insert(args.end(), c.pages, kPage);
        const std::string errors = dir + "/errors";
        EXPECT_EQ(kExitOk, RunBridgeOn(mask, args, errors)) << Read(errors);
        const std::string text = Read(errors);
        EXPECT_NE(std::string::npos, text.find(std::string("ocr-bridge: ") + c.line)) << text;
        std::remove(errors.c_str());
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

// The PDF without its creation date, the one part that differs from run to run.
std::string Undated(const std::string& pdf)
{
    std::string out;
    std::istringstream lines(pdf);
    for (std::string line; std::getline(lines, line);)
        if (line.find("/CreationDate") == std::string::npos) out += line + "\n";
    return out;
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
