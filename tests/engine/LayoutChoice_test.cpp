// The layout chosen per page (--layout best) against Tesseract's layout alone (--layout auto), on
// pages of tools/layout-set.sh with the options the reference engine ships (orientation, deskew):
// a page in doubt is read again and the better reading kept, in every format; a page without
// doubt is read once, exactly as without the choice.
#include "BridgeProcess.h"
#include "ExitStatus.h"
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace bridge_process;

const std::string kSet = OCR_BRIDGE_LAYOUT_SET;
// A till receipt with item and price on one line (tools/table-page.sh receipt): Tesseract's layout
// reads it right, and mode 6 as confidently.
const std::string kTableReceipt = std::string(OCR_BRIDGE_TABLE_PAGES) + "/receipt.png";
const char kCer[] = OCR_BRIDGE_CER;
// The note the recogniser writes for a page it read more than once.
const char kNote[] = "layout read in mode";

// tools/cer.py's rate in percent of the text in file against the page's own; -1 when it fails.
double Cer(const std::string& file, const std::string& truth)
{
    const std::string command = std::string("python3 ") + kCer + " " + file + " " + truth;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return -1;
    // All of it before the pipe closes: cer.py fails on a pipe closed under it.
    std::string output;
    char buffer[256];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) output.append(buffer, n);
    double rate = -1;
    if (std::sscanf(output.c_str(), "%lf", &rate) != 1) rate = -1;
    return pclose(p) == 0 ? rate : -1;
}

struct Reading
{
    int status = -1;
    std::string output; // the file's path
    std::string errors; // the error output
};

// The page's image: a name in the set, or a path.
std::string Image(const std::string& page) { return page[0] == '/' ? page : kSet + "/" + page; }

// The page's own text: the set's NAME.gt.txt, or beside a page given by its path, NAME.txt.
std::string Truth(const std::string& page)
{
    const std::string image = Image(page);
    return image.substr(0, image.rfind('.')) + (page[0] == '/' ? ".txt" : ".gt.txt");
}

// The page read into dir, in a file named after page, layout and format unless name is given.
Reading Recognise(const ScratchFolder& dir, const std::string& page, const std::string& layout,
                  const std::string& format, const std::string& name = std::string())
{
    Reading r;
    const std::string base = page.substr(page.rfind('/') + 1);
    r.output = dir.File(name.empty() ? base + "." + layout + "." + format : name);
    Options options;
    options.errorFile = dir.File(base + "." + layout + ".err");
    r.status = RunBridge({ "--orient", "--deskew", "--jobs", "1", "--layout", layout, "eng", format, r.output,
                           Image(page) },
                         options);
    r.errors = Read(options.errorFile);
    return r;
}

TEST(LayoutChoice, APageInDoubtIsReadAgainAndTheBetterReadingKept)
{
    // page       read again  best's CER lower than auto's by at least (points); 0: the same text
    const struct { std::string page; bool again; double margin; } cases[] = {
        // 80 mm at 203 dpi: the automatic layout tears each price from its item
        { "receipt.png", true, 20 },
        // labels beside their answers, to be read across (the layout reads them one column after
        // the other)
        { "form.png", true, 20 },
        // its grey scan, where mode 4 comes 0.1 less confident: kept for the order it reads in
        { "form-grey.png", true, 20 },
        // two newspaper columns of flowing text: Tesseract's layout reads them right, and modes 4
        // and 6 would read across them as confidently, so they are not read again
        { "news2.png", false, 0 },
        // one column, wide, confident
        { "letter.png", false, 0 },
        // a narrow receipt that the layout reads right: read in mode 6 too, as confidently, so the
        // first reading stays
        { kTableReceipt, true, 0 },
    };
    ScratchFolder dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        const std::string truth = Truth(c.page);
        const Reading automatic = Recognise(dir, c.page, "auto", "text");
        const Reading best = Recognise(dir, c.page, "best", "text");
        ASSERT_EQ(ocr_bridge::kExitOk, automatic.status) << automatic.errors;
        ASSERT_EQ(ocr_bridge::kExitOk, best.status) << best.errors;
        EXPECT_EQ(std::string::npos, automatic.errors.find(kNote)) << automatic.errors;
        EXPECT_EQ(c.again, best.errors.find(kNote) != std::string::npos) << best.errors;
        const double autoRate = Cer(automatic.output, truth), bestRate = Cer(best.output, truth);
        ASSERT_GE(autoRate, 0);
        ASSERT_GE(bestRate, 0);
        if (c.margin > 0)
            EXPECT_LT(bestRate, autoRate - c.margin) << "auto " << autoRate << " %, best " << bestRate << " %";
        else
            EXPECT_EQ(Read(automatic.output), Read(best.output)) << best.errors;
    }
}

TEST(LayoutChoice, ThePdfsTextLayerAndTheWorkbookHoldTheKeptReading)
{
    ScratchFolder dir;
    // The receipt's kept reading (mode 6) is the second: the renderer and the table reading take
    // the engine's last reading.
    for (const char* format : { "pdf", "xlsx" }) {
        SCOPED_TRACE(format);
        const Reading best = Recognise(dir, "receipt.png", "best", format);
        ASSERT_EQ(ocr_bridge::kExitOk, best.status) << best.errors;
        EXPECT_NE(std::string::npos, best.errors.find("kept mode 6")) << best.errors;
        const std::string text = dir.File(std::string("receipt.") + format + ".txt");
        const std::string command = std::string(format) == "pdf" ? "pdftotext -layout " + best.output + " " + text
                                                                 : "xlsx2csv " + best.output + " >" + text;
        ASSERT_EQ(0, std::system(command.c_str()));
        const std::string read = Read(text);
        // Prices without a trailing zero: the workbook shows 6.50 as 6.5.
        for (const char* price : { "2.45", "1.45", "2.76", "1.89", "30.34" })
            EXPECT_NE(std::string::npos, read.find(price)) << price << " in:\n" << read;
    }
    // The narrow receipt's kept reading (mode 3) is the first: it is read again last, so the PDF is
    // the one Tesseract's layout alone gives (its title is the file's name, the same in both
    // folders).
    ScratchFolder other;
    const Reading automatic = Recognise(dir, kTableReceipt, "auto", "pdf", "receipt.pdf");
    const Reading best = Recognise(other, kTableReceipt, "best", "pdf", "receipt.pdf");
    ASSERT_EQ(ocr_bridge::kExitOk, automatic.status) << automatic.errors;
    ASSERT_EQ(ocr_bridge::kExitOk, best.status) << best.errors;
    EXPECT_NE(std::string::npos, best.errors.find("kept mode 3")) << best.errors;
    const std::string autoPdf = Undated(Read(automatic.output)), bestPdf = Undated(Read(best.output));
    EXPECT_GT(autoPdf.size(), 1000u);
    EXPECT_TRUE(autoPdf == bestPdf) << "the PDF of best differs from that of auto";
}

// A phone's photo lights the page unevenly: thresholded as one, its dim part is lost (a letter at
// 18 % CER, a newspaper page at 13 %, a receipt at 70 %); thresholded locally it reads as its scan.
TEST(LayoutChoice, APhotographedPageReadsAsWellAsItsScan)
{
    //  page                 layout  most CER (%)
    const struct { const char* page; const char* layout; double most; } cases[] = {
        { "letter-photo.jpg", "auto", 1 },
        { "news2-photo.jpg", "auto", 1 },
        { "receipt-photo.jpg", "best", 6 },
        // its scan, thresholded as before
        { "letter.png", "auto", 0 },
    };
    ScratchFolder dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        const Reading r = Recognise(dir, c.page, c.layout, "text");
        ASSERT_EQ(ocr_bridge::kExitOk, r.status) << r.errors;
        const double rate = Cer(r.output, Truth(c.page));
        ASSERT_GE(rate, 0);
        EXPECT_LE(rate, c.most);
    }
}

} // namespace
