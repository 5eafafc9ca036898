// The layout choice's rules on their own: which first readings leave doubt, in which modes the page
// is read again, and which reading is kept.
#include "LayoutChoice.h"
#include <gtest/gtest.h>

using namespace ocr_bridge;

namespace {

enum Blocks { Alone, Rows, Columns, Both };

LayoutReading Reading(int mode, double confidence, size_t characters, Blocks blocks = Alone)
{
    LayoutReading r;
    r.mode = mode;
    r.confidence = confidence;
    r.characters = characters;
    r.rows = blocks == Rows || blocks == Both;
    r.columns = blocks == Columns || blocks == Both;
    return r;
}

} // namespace

TEST(LayoutRules, DoubtAndTheModesToReadAgainIn)
{
    // first reading                 width  height  dpi  modes to read again  reasons
    const struct { LayoutReading first; int width, height, dpi; std::vector<int> modes; const char* reasons; } cases[] = {
        // a letter: one column, wide, confident
        { Reading(3, 96.2, 700), 2480, 3508, 300, {}, "" },
        // a receipt, 80 mm at 203 dpi, short enough to be less than twice as high as wide: items
        // ragged beside their prices
        { Reading(3, 83.1, 257, Rows), 640, 860, 203, { 6, 4 }, "a narrow page, low confidence, blocks side by side in rows" },
        // a long receipt without a resolution: its shape tells
        { Reading(3, 95.0, 400), 640, 2400, 0, { 6 }, "a narrow page" },
        // a made-up 72 dpi on an A4 scan is not a strip of 34 inches: no doubt
        { Reading(3, 96.0, 700), 2480, 3508, 72, {}, "" },
        // a strip of a few lines is wide, not narrow
        { Reading(3, 95.0, 100), 2480, 900, 300, {}, "" },
        // a form's labels beside their answers
        { Reading(3, 95.3, 251, Rows), 2480, 3508, 300, { 4 }, "blocks side by side in rows" },
        // newspaper columns: Tesseract's layout reads them, however little confident
        { Reading(3, 96.3, 1412, Columns), 2480, 3508, 300, {}, "" },
        { Reading(3, 70.0, 1412, Columns), 2480, 3508, 300, {}, "" },
        { Reading(3, 95.0, 900, Both), 2480, 3508, 300, {}, "" },
        // columns on a page whose resolution makes it 3.3 inches wide (200 pixels per centimetre
        // taken for per inch): not a strip
        { Reading(3, 96.0, 1035, Columns), 1686, 2351, 508, {}, "" },
        { Reading(3, 96.0, 1035), 1686, 2351, 508, { 6 }, "a narrow page" },
        // a photographed page read with little confidence
        { Reading(3, 70.0, 500), 1637, 2315, 200, { 6 }, "low confidence" },
        // nothing read at all: the lines mode may find what the layout missed
        { Reading(3, 0, 0), 2480, 3508, 300, { 6 }, "low confidence" },
        // a first reading in mode 6 (page-segmentation = 6) is not read in 6 again
        { Reading(6, 83.0, 257), 640, 860, 203, {}, "" },
        { Reading(6, 83.0, 257, Rows), 640, 860, 203, { 4 }, "a narrow page, low confidence, blocks side by side in rows" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at " + std::to_string(c.dpi) +
                     ", confidence " + std::to_string(c.first.confidence));
        const LayoutDoubt d = DoubtOf(c.first, c.width, c.height, c.dpi);
        EXPECT_EQ(c.modes, d.modes);
        EXPECT_EQ(c.reasons, d.reasons);
    }
}

TEST(LayoutRules, TheMoreConfidentReadingIsKeptUnlessItLostText)
{
    // later reading            first reading            kept over the first
    const struct { LayoutReading later, first; bool better; } cases[] = {
        // the receipt in mode 6 over mode 3
        { Reading(6, 95.1, 256), Reading(3, 83.1, 257), true },
        // the form in mode 4 over mode 3, by a little
        { Reading(4, 95.6, 251), Reading(3, 95.3, 251), true },
        // newspaper columns read across in mode 4: less confident
        { Reading(4, 95.5, 1415), Reading(3, 96.3, 1412), false },
        // as confident is not more confident: the first reading stays
        { Reading(6, 95.0, 300), Reading(3, 95.0, 300), false },
        // ... unless the first found rows side by side, and the later one reads across them:
        // the grey form (mode 3 reads its labels, then its answers)
        { Reading(4, 95.5, 251), Reading(3, 95.6, 251, Rows), true },
        { Reading(4, 95.0, 251), Reading(3, 95.6, 251, Rows), false },
        { Reading(6, 95.5, 251), Reading(3, 95.6, 251, Rows), false },
        { Reading(4, 95.5, 251), Reading(3, 95.6, 251), false },
        // the form in mode 6 finds its title only, at a high confidence
        { Reading(6, 96.0, 28), Reading(3, 95.3, 251), false },
        // a tenth fewer characters is still the same text; more than that is not
        { Reading(6, 96.0, 90), Reading(3, 80.0, 100), true },
        { Reading(6, 96.0, 89), Reading(3, 80.0, 100), false },
        // more text than the first reading found
        { Reading(6, 70.4, 140), Reading(3, 69.9, 78), true },
        { Reading(6, 50.0, 10), Reading(3, 0, 0), true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.later.confidence) + " (" + std::to_string(c.later.characters) + ") over " +
                     std::to_string(c.first.confidence) + " (" + std::to_string(c.first.characters) + ")");
        EXPECT_EQ(c.better, Better(c.later, c.first));
    }
}
