// The recogniser's pages: every frame of a TIFF, a file whose frames cannot all be read, a
// language list with a language that is not installed, the failure log, and the options for them.
#include "Arguments.h"
#include "BridgeProcess.h"
#include "ExitStatus.h"
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace bridge_process;
using namespace ocr_bridge;

const char kPage[] = OCR_BRIDGE_TEST_PAGE;
// The page three times (grey, colour, black and white) as the frames of one TIFF.
const char kThreeFrames[] = OCR_BRIDGE_TEST_TIFF;

class OcrBridgePages : public testing::Test
{
protected:
    OcrBridgePages()
    {
        char pattern[] = "/tmp/ocr-bridge-pages-XXXXXX";
        const char* made = mkdtemp(pattern);
        EXPECT_NE(nullptr, made);
        dir = made ? made : "/tmp";
        // The TIFF cut short in its last frame: its directory, written after the frame's data, is gone.
        const std::string whole = Read(kThreeFrames);
        std::ofstream(dir + "/cut.tif", std::ios::binary) << whole.substr(0, whole.size() * 85 / 100);
    }
    ~OcrBridgePages() override
    {
        for (const char* n : { "/cut.tif", "/out", "/engine.log", "/eng.traineddata" }) std::remove((dir + n).c_str());
        rmdir(dir.c_str());
    }
    std::string dir;
};

TEST_F(OcrBridgePages, EveryFrameIsAPageAndAFileWithAnUnreadableFrameFailsItsDocument)
{
    // pages                                   status                  pages written  in the log
    const struct { std::vector<std::string> images; int status; size_t pages; const char* logged; } cases[] = {
        { { kThreeFrames, kPage }, kExitOk, 4, nullptr },
        { { kPage, kThreeFrames }, kExitOk, 4, nullptr },
        { { kPage, "@/cut.tif" }, kExitUnreadableImage, 0, "cut.tif (its chain of images is broken)" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.images.back());
        std::remove((dir + "/out").c_str());
        std::remove((dir + "/engine.log").c_str());
        std::vector<std::string> args = { "--log", dir + "/engine.log", "eng", "text", dir + "/out" };
        for (const std::string& i : c.images) args.push_back(i[0] == '@' ? dir + i.substr(1) : i);
        EXPECT_EQ(c.status, RunBridge(args));
        if (c.logged) {
            EXPECT_FALSE(Exists(dir + "/out"));
            EXPECT_NE(std::string::npos, Read(dir + "/engine.log").find(c.logged)) << Read(dir + "/engine.log");
            continue;
        }
        EXPECT_FALSE(Exists(dir + "/engine.log")) << "a log line without a failure: " << Read(dir + "/engine.log");
        const std::string text = Read(dir + "/out");
        std::vector<std::string> pages;
        std::stringstream split(text);
        for (std::string page; std::getline(split, page, '\f');) pages.push_back(page);
        ASSERT_EQ(c.pages, pages.size()) << text;
        for (size_t i = 0; i < pages.size(); ++i)
            EXPECT_NE(std::string::npos, pages[i].find("Harbour inspection")) << "page " << i + 1 << ": " << pages[i];
    }
}

TEST_F(OcrBridgePages, ALanguageListWithAMissingLanguageIsNoLanguage)
{
    // Tesseract alone starts without the missing one and reads the page in the others.
    EXPECT_EQ(kExitLanguageMissing, RunBridge({ "--check", "eng+zzz" }));
    EXPECT_EQ(kExitLanguageMissing, RunBridge({ "--log", dir + "/engine.log", "eng+zzz", "text", dir + "/out", kPage }));
    EXPECT_FALSE(Exists(dir + "/out"));
    EXPECT_NE(std::string::npos, Read(dir + "/engine.log").find(dir + "/out: no language data for eng+zzz"))
        << Read(dir + "/engine.log");
    EXPECT_EQ(kExitOk, RunBridge({ "--check", "eng+deu" }));
    // The orientation data too, when pages are to be turned upright.
    EXPECT_EQ(kExitOk, RunBridge({ "--check", "eng", "--orient" }));
    // A data folder with English and without the orientation data.
    ASSERT_EQ(0, symlink(OCR_BRIDGE_ENGLISH_DATA, (dir + "/eng.traineddata").c_str()));
    EXPECT_EQ(kExitOk, RunBridge({ "--check", "eng", "--tessdata", dir }));
    EXPECT_EQ(kExitLanguageMissing, RunBridge({ "--check", "eng", "--tessdata", dir, "--orient" }));
}

TEST(OcrBridgePageOptions, TakesThePageOptions)
{
    Arguments a;
    std::string error;
    ASSERT_TRUE(ParseArguments({ "--table-psm", "6", "--orient", "--deskew", "--page-deadline-per-megapixel", "2500",
                                 "--page-deadline-minimum", "30000", "--log", "/e/ReferenceEngine.log", "eng", "xlsx",
                                 "/o.xls", "/p.png" },
                               a, error))
        << error;
    EXPECT_EQ(6, a.tablePageSegmentation);
    EXPECT_TRUE(a.orient);
    EXPECT_TRUE(a.deskew);
    EXPECT_EQ(2500u, a.pageDeadlinePerMegapixel);
    EXPECT_EQ(30000u, a.pageDeadlineMinimum);
    EXPECT_EQ("/e/ReferenceEngine.log", a.logFile);
    EXPECT_EQ((std::vector<std::string>{ "/p.png" }), a.images);

    Arguments d;
    ASSERT_TRUE(ParseArguments({ "eng", "text", "/o", "/p.png" }, d, error)) << error;
    EXPECT_EQ(0, d.tablePageSegmentation);
    EXPECT_FALSE(d.orient);
    EXPECT_FALSE(d.deskew);
    EXPECT_EQ(0u, d.pageDeadlinePerMegapixel);
    EXPECT_EQ(0u, d.pageDeadlineMinimum);
    EXPECT_EQ("", d.logFile);
}

TEST(OcrBridgePageOptions, RefusesWhatTheyCannotTake)
{
    // arguments                                                       what the reason mentions
    const struct { std::vector<std::string> args; const char* reason; } cases[] = {
        { { "--table-psm", "3", "eng", "xlsx", "o", "p" }, "--table-psm takes a page segmentation mode from 4 to 6" },
        { { "--table-psm", "7", "eng", "xlsx", "o", "p" }, "--table-psm" },
        { { "--page-deadline-minimum", "-1", "eng", "text", "o", "p" }, "--page-deadline-minimum takes a number" },
        { { "--page-deadline-per-megapixel", "86400001", "eng", "text", "o", "p" }, "--page-deadline-per-megapixel" },
        { { "--log" }, "--log needs a value" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        Arguments a;
        std::string error;
        EXPECT_FALSE(ParseArguments(c.args, a, error));
        EXPECT_NE(std::string::npos, error.find(c.reason)) << error;
    }
}

} // namespace
