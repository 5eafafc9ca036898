// apiOcr's log lines read back from the desktop's "AddLog.log".
#include "ConversionFixture.h"
#include "DesktopLog.h"

using namespace testing_support;
using namespace conversion_tests;

namespace {

// What follows the time stamp of each of apiOcr's lines.
std::vector<std::string> Tails(const log_tests::DesktopLog& log)
{
    // Cuts the first 23 characters, which differ from run to run. A line of 23 characters or fewer
    // is kept whole, so a malformed line shows up in the comparison instead of throwing from
    // substr.
    std::vector<std::string> tails;
    for (const std::string& l : log.LinesOf("apiOcr")) tails.push_back(l.size() > 23 ? l.substr(23) : l);
    return tails;
}

const char kSingle[] = "\t [DUDERIZ11] [FUNCTION:apiOcr] [LINE:0527] LOG:Single File...";
const char kPerPage[] = "\t [DUDERIZ11] [FUNCTION:apiOcr] [LINE:0538] LOG:Per Page...";

} // namespace

TEST_F(ConversionTest, LogsEachDocumentOfAllPagesAsSingleFile)
{
    log_tests::DesktopLog log;
    log.Create();
    StoreSettings({ 0, 0, 0 });
    ASSERT_EQ(1, Init());
    // Two outputs with all pages in each make two documents, hence two identical lines.
    EXPECT_EQ(1, Ocr(PageImages(dir.Path(), 3), { dir.File("a."), dir.File("b.") }));
    EXPECT_EQ((std::vector<std::string>{ kSingle, kSingle }), Tails(log)) << log.Read();
}

TEST_F(ConversionTest, LogsEachDocumentOfNPagesAsPerPageAndAFailedOneByItsIndex)
{
    log_tests::DesktopLog log;
    log.Create();
    // Two pages per document split five images into pages 0-1, 2-3 and 4, one group for each
    // output.
    StoreSettings({ 1, 2, 0 });
    // Only the second document gets a nonzero result, so its failure line carries the zero-based
    // index 1 and follows that document's own start line.
    adaptor.SetControl("doc_results=0,2,0\n");
    ASSERT_EQ(1, Init());
    EXPECT_EQ(1, Ocr(PageImages(dir.Path(), 5), { dir.File("a."), dir.File("b."), dir.File("c.") }));
    const std::string failed = "\t [DUDERIZ11] [FUNCTION:apiOcr] [LINE:0567] LOG:1 nExportNum convert fail..";
    EXPECT_EQ((std::vector<std::string>{ kPerPage, kPerPage, failed, kPerPage }), Tails(log)) << log.Read();
    EXPECT_EQ(3u, Documents().size());
}

TEST_F(ConversionTest, CreatesNoLogFileWhenThereIsNone)
{
    log_tests::DesktopLog log;
    StoreSettings({ 0, 1, 0 });
    // The failing document gives apiOcr a failure to report as well as a start line, yet neither
    // may bring the log file into being.
    adaptor.SetControl("doc_results=3\n");
    ASSERT_EQ(1, Init());
    EXPECT_EQ(1, Ocr(PageImages(dir.Path(), 1), { dir.File("a.") }));
    EXPECT_EQ(1u, Documents().size());
    EXPECT_FALSE(log.Exists());
}

TEST_F(ConversionTest, OutputThatCannotBeWrittenIsAFailedDocument)
{
    log_tests::DesktopLog log;
    log.Create();
    StoreSettings({ 0, 1, 0 });
    ASSERT_EQ(1, Init());
    dir.MakeDir("taken.txt"); // a folder where the file should be
    // Text format appends "txt", so "taken." becomes the path of the folder made above. The run
    // still returns 1, and the third document must succeed after two failures.
    EXPECT_EQ(1, Ocr(PageImages(dir.Path(), 3), { dir.File("missing folder\\a."), dir.File("taken."), dir.File("c.") }));
    const std::string failed0 = "\t [DUDERIZ11] [FUNCTION:apiOcr] [LINE:0567] LOG:0 nExportNum convert fail..";
    const std::string failed1 = "\t [DUDERIZ11] [FUNCTION:apiOcr] [LINE:0567] LOG:1 nExportNum convert fail..";
    EXPECT_EQ((std::vector<std::string>{ kPerPage, failed0, kPerPage, failed1, kPerPage }), Tails(log)) << log.Read();
    EXPECT_EQ(3u, Documents().size());
    EXPECT_TRUE(FileExists(dir.File("c.txt")));
}
