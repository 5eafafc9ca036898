// The PDF's pages, one per kind of image a scanner or a phone gives (tools/pdf-test-pages.sh): the
// real recogniser with the shipped corrections (orientation and deskew on), its exit status, the
// page's size, the image's encoding in the PDF, its pixels or bytes against the input, and the text.
#include "BridgeProcess.h"
#include "ExitStatus.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

namespace {

using namespace bridge_process;

const char kPages[] = OCR_BRIDGE_PDF_TEST_PAGES;

// Standard output of a shell command; "" when it failed.
std::string Output(const std::string& command)
{
    std::unique_ptr<FILE, int (*)(FILE*)> p(popen(command.c_str(), "r"), pclose);
    if (!p) return "";
    std::string out;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p.get())) > 0;) out.append(buffer, n);
    return out;
}

class OcrBridgePdfPages : public testing::Test
{
protected:
    OcrBridgePdfPages()
    {
        char pattern[] = "/tmp/ocr-bridge-pdf-pages-XXXXXX";
        const char* made = mkdtemp(pattern);
        EXPECT_NE(nullptr, made);
        dir = made ? made : "/tmp";
    }
    ~OcrBridgePdfPages() override { std::system(("rm -rf '" + dir + "'").c_str()); }
    std::string dir;
};

TEST_F(OcrBridgePdfPages, EveryKindOfImageMakesAPageOfItsSizeInItsOwnEncoding)
{
    // The test page is 2480 x 900 pixels; at 300 dpi 595.2 x 216 points (300 dpi stands in for a
    // missing or implausible resolution). A straightened page is the larger canvas its skewed file
    // had; a turned one is the page twice, upright.
    // image                 width  height  encoding colour  unchanged JPEG data  like the input
    const struct { const char* image; double width, height; const char* encoding; const char* colour; bool sameBytes; bool alike; } cases[] = {
        { "scan-rgb.jpg",       595.2, 216, "jpeg",  "rgb",   true,  true },
        { "scan-grey.jpg",      595.2, 216, "jpeg",  "gray",  true,  true },
        { "photo-skewed.jpg",   0,     0,   "jpeg",  "rgb",   false, false },
        { "turned.jpg",         595.2, 432, "jpeg",  "rgb",   false, false },
        { "cmyk.jpg",           595.2, 216, "jpeg",  "rgb",   false, true },
        { "cmyk.tif",           595.2, 216, "jpeg",  "rgb",   false, true },
        { "bilevel-skewed.png", 0,     0,   "ccitt", "gray",  false, false },
        { "bilevel-skewed.tif", 0,     0,   "ccitt", "gray",  false, false },
        { "grey-skewed.png",    0,     0,   "image", "gray",  false, false },
        { "jpeg-skewed.tif",    0,     0,   "jpeg",  "rgb",   false, false },
        { "rgb16.png",          595.2, 216, "image", "rgb",   false, true },
        { "grey16.tif",         595.2, 216, "image", "gray",  false, true },
        { "palette.png",        595.2, 216, "image", "index", false, true },
        { "alpha.png",          595.2, 216, "image", "rgb",   false, true },
        { "no-resolution.png",  595.2, 216, "image", "gray",  false, true },
        { "dpi1.png",           595.2, 216, "image", "gray",  false, true },
        { "dpi10000.png",       595.2, 216, "image", "gray",  false, true },
        { "dpi72.png",          595.2, 216, "image", "gray",  false, true },
        { "dpi600.png",         297.6, 108, "image", "gray",  false, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.image);
        const std::string image = std::string(kPages) + "/" + c.image, pdf = dir + "/out.pdf";
        std::remove(pdf.c_str());
        const int status = RunBridge({ "--orient", "--deskew", "eng", "pdf", pdf, image });
        if (status != ocr_bridge::kExitOk) {
            ADD_FAILURE() << "exit status " << status;
            continue;
        }

        double width = 0, height = 0;
        const std::string info = Output("pdfinfo '" + pdf + "'");
        const size_t at = info.find("Page size:");
        ASSERT_NE(std::string::npos, at) << info;
        ASSERT_EQ(2, std::sscanf(info.c_str() + at, "Page size: %lf x %lf", &width, &height)) << info;
        if (c.width > 0) {
            EXPECT_NEAR(c.width, width, 0.5);
            EXPECT_NEAR(c.height, height, 0.5);
        } else {
            // Straightened by 2.5 to 3 degrees: a little larger than the page, never 70 dpi's 2551 points.
            EXPECT_GT(width, 595.2);
            EXPECT_LT(width, 620.0);
            EXPECT_GT(height, 216.0);
            EXPECT_LT(height, 260.0);
        }

        // One image: "page num type width height color comp bpc enc ...".
        std::istringstream list(Output("pdfimages -list '" + pdf + "' | tail -n +3"));
        std::string line;
        ASSERT_TRUE(std::getline(list, line));
        std::istringstream fields(line);
        std::string page, num, type, w, h, colour, comp, bpc, encoding;
        fields >> page >> num >> type >> w >> h >> colour >> comp >> bpc >> encoding;
        EXPECT_EQ(c.encoding, encoding) << line;
        EXPECT_EQ(c.colour, colour) << line;
        EXPECT_FALSE(std::getline(list, line)) << "a second image: " << line;

        ASSERT_EQ(0, std::system(("pdfimages -all '" + pdf + "' '" + dir + "/image'").c_str()));
        const std::string jpeg = dir + "/image-000.jpg";
        if (c.sameBytes) EXPECT_TRUE(Read(jpeg) == Read(image)) << "the JPEG data changed";
        if (c.alike) {
            // Converted without a visible loss: against the input as ImageMagick flattens it on white,
            // RMSE under 1.5 % of full scale (a JPEG's own re-encoding stays under 0.4 %).
            ASSERT_EQ(0, std::system(("pdfimages -png '" + pdf + "' '" + dir + "/pixels'").c_str()));
            ASSERT_EQ(0, std::system(("convert '" + image + "' -background white -alpha remove -alpha off -colorspace sRGB "
                                      "-depth 8 '" + dir + "/input.png'").c_str()));
            const std::string rmse = Output("compare -metric RMSE '" + dir + "/input.png' '" + dir +
                                            "/pixels-000.png' null: 2>&1");
            const size_t open = rmse.find('(');
            ASSERT_NE(std::string::npos, open) << rmse;
            EXPECT_LT(std::atof(rmse.c_str() + open + 1), 0.015) << rmse;
        }

        const std::string text = Output("pdftotext '" + pdf + "' -");
        for (const char* word : { "Harbour", "inspection", "buoy", "lanterns", "evening" })
            EXPECT_NE(std::string::npos, text.find(word)) << word << " not in:\n" << text;
    }
}

TEST_F(OcrBridgePdfPages, APageThatCannotGoInSaysWhichAndWhy)
{
    // The file size limit ends the PDF's writes inside the first page, so the renderer refuses
    // the second; the recogniser ignores SIGXFSZ and sees the failed write.
    const std::string image = std::string(kPages) + "/scan-rgb.jpg", pdf = dir + "/out.pdf", log = dir + "/engine.log";
    Options limited;
    limited.fileSizeLimit = 30000;
    EXPECT_EQ(ocr_bridge::kExitWriteFailed, RunBridge({ "--log", log, "eng", "pdf", pdf, image, image }, limited));
    EXPECT_FALSE(Exists(pdf));
    const std::string logged = Read(log);
    EXPECT_NE(std::string::npos, logged.find("cannot add page 2 (" + image + ") to the PDF: writing the PDF failed"))
        << logged;
}

} // namespace
