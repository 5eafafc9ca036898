// JPEG copies of corrected JPEG pages: the encoding read from files that ImageMagick writes (as
// scanners and phones do, by libjpeg's tables), and a copy written with it reading back the same.
#include "JpegCopy.h"
#include <gtest/gtest.h>
#include <leptonica/allheaders.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

using namespace ocr_bridge;

class JpegCopy : public testing::Test
{
protected:
    JpegCopy()
    {
        char pattern[] = "/tmp/ocr-bridge-jpeg-XXXXXX";
        const char* made = mkdtemp(pattern);
        EXPECT_NE(nullptr, made);
        dir = made ? made : "/tmp";
    }
    ~JpegCopy() override { std::system(("rm -rf '" + dir + "'").c_str()); }
    std::string dir;
};

TEST_F(JpegCopy, ReadsTheQualityAndChromaSamplingOfAFile)
{
    // quality  ImageMagick's sampling  read as full chroma  colour
    const struct { int quality; const char* sampling; bool fullChroma; bool colour; } cases[] = {
        { 30, "2x2", false, true }, { 50, "2x2", false, true }, { 75, "2x1", false, true },
        { 85, "2x2", false, true }, { 92, "1x1", true, true },  { 98, "1x1", true, true },
        { 70, "1x1", false, false }, // grey: one component, no chroma to keep
    };
    for (const auto& c : cases) {
        const std::string path = dir + "/in.jpg";
        SCOPED_TRACE(std::to_string(c.quality) + " " + c.sampling);
        ASSERT_EQ(0, std::system(("convert -seed 3 -size 64x48 plasma:fractal " + std::string(c.colour ? "" : "-colorspace Gray ") +
                                  "-sampling-factor " + c.sampling + " -quality " + std::to_string(c.quality) + " '" +
                                  path + "'").c_str()));
        const JpegEncoding e = ReadJpegEncoding(path);
        EXPECT_EQ(c.quality, e.quality);
        EXPECT_EQ(c.fullChroma, e.fullChroma);
    }
    // Not a JPEG, an empty file, a missing one: no quality.
    std::FILE* f = std::fopen((dir + "/png").c_str(), "wb");
    ASSERT_NE(nullptr, f);
    std::fputs("\x89PNG\r\n\x1a\n", f);
    std::fclose(f);
    std::fclose(std::fopen((dir + "/empty").c_str(), "wb"));
    for (const char* name : { "/png", "/empty", "/missing" }) EXPECT_EQ(0, ReadJpegEncoding(dir + name).quality) << name;
}

TEST_F(JpegCopy, ACopyKeepsTheEncodingItWasGiven)
{
    Pix* colour = pixCreate(200, 120, 32);
    Pix* grey = pixCreate(200, 120, 8);
    ASSERT_TRUE(colour && grey);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 200; ++x) {
            pixSetPixel(colour, x, y, (x * 7 % 256) << 24 | (y * 5 % 256) << 16 | ((x + y) % 256) << 8);
            pixSetPixel(grey, x, y, (x * y) % 256);
        }
    pixSetResolution(colour, 300, 300);
    // pix     quality full chroma
    const struct { Pix* pix; int quality; bool fullChroma; } cases[] = {
        { colour, 92, true }, { colour, 85, false }, { colour, 40, false }, { grey, 75, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(pixGetDepth(c.pix)) + " bits at " + std::to_string(c.quality));
        const std::string path = dir + "/copy.jpg";
        JpegEncoding e;
        e.quality = c.quality;
        e.fullChroma = c.fullChroma;
        ASSERT_TRUE(WriteJpeg(path, c.pix, e));
        const JpegEncoding back = ReadJpegEncoding(path);
        EXPECT_EQ(c.quality, back.quality);
        EXPECT_EQ(c.fullChroma, back.fullChroma);
        Pix* read = pixRead(path.c_str());
        ASSERT_NE(nullptr, read);
        EXPECT_EQ(200, pixGetWidth(read));
        EXPECT_EQ(120, pixGetHeight(read));
        EXPECT_EQ(pixGetDepth(c.pix), pixGetDepth(read));
        EXPECT_EQ(pixGetYRes(c.pix), pixGetYRes(read));
        pixDestroy(&read);
    }
    // A bilevel page has no JPEG form, and a folder that is not there takes no file.
    Pix* bilevel = pixCreate(16, 16, 1);
    JpegEncoding e;
    e.quality = 85;
    EXPECT_FALSE(WriteJpeg(dir + "/bilevel.jpg", bilevel, e));
    EXPECT_FALSE(WriteJpeg(dir + "/no/such/folder.jpg", colour, e));
    pixDestroy(&bilevel);
    pixDestroy(&colour);
    pixDestroy(&grey);
}

} // namespace
