// Text lines as the sheet layout sees them. Laid out from cells (word gaps up to one line height,
// cell gaps wider than the split's threshold), a line splits back into the same cells; any words
// at any page coordinates split into as many cells as wide gaps, and lose or add no word; a cell
// read as a number gives a finite one.
#include "FuzzInput.h"
#include "SheetLayout.h"
#include <cmath>

using namespace ocr_bridge;

namespace {

// Page coordinates in pixels, from 0: far beyond any page, far below int's limits.
const int kCoordinateRange = 1 << 24;

std::string WordText(FuzzInput& in)
{
    const unsigned length = 1 + in.Number<uint8_t>() % 8;
    std::string text;
    for (unsigned i = 0; i < length; ++i) {
        // Letters, digits and the number separators, never a space.
        static const char kChars[] = "abcdefghijklmnopqrstuvwxyz0123456789.,-";
        text += kChars[in.Number<uint8_t>() % (sizeof kChars - 1)];
    }
    return text;
}

void LaidOutCellsSplitBack(FuzzInput& in)
{
    const int height = 1 + in.Number<uint8_t>() % 100;
    const int top = in.Number<uint16_t>();
    const int threshold = static_cast<int>(std::floor(kCellGapLineHeights * height));
    const unsigned cellCount = 1 + in.Number<uint8_t>() % 8;
    TextLine line;
    std::vector<std::string> cells;
    int x = in.Number<uint16_t>();
    for (unsigned c = 0; c < cellCount; ++c) {
        if (c > 0) x += threshold + 1 + in.Number<uint16_t>() % 1000;
        const unsigned words = 1 + in.Number<uint8_t>() % 4;
        std::string cell;
        for (unsigned w = 0; w < words; ++w) {
            if (w > 0) x += in.Number<uint8_t>() % (height + 1);
            Word word;
            word.text = WordText(in);
            word.left = x;
            word.right = x + 1 + in.Number<uint8_t>();
            // Words of a line differ in height; the line's height is what they span together.
            word.top = top + (w == 0 ? 0 : in.Number<uint8_t>() % height);
            word.bottom = w == 0 ? top + height : std::min(top + height, word.top + 1 + in.Number<uint8_t>() % height);
            x = word.right;
            cell += (cell.empty() ? "" : " ") + word.text;
            line.words.push_back(word);
        }
        cells.push_back(cell);
    }
    FUZZ_CHECK(SplitCells(line) == cells);
}

void AnyWordsKeepTheirText(FuzzInput& in)
{
    TextLine line;
    const unsigned count = in.Number<uint8_t>() % 16;
    for (unsigned i = 0; i < count; ++i) {
        Word w;
        w.left = static_cast<int>(in.Number<uint32_t>() % kCoordinateRange);
        w.right = static_cast<int>(in.Number<uint32_t>() % kCoordinateRange);
        w.top = static_cast<int>(in.Number<uint32_t>() % kCoordinateRange);
        w.bottom = static_cast<int>(in.Number<uint32_t>() % kCoordinateRange);
        w.text = in.Text();
        line.words.push_back(w);
    }
    const std::vector<std::string> cells = SplitCells(line);
    if (line.words.empty()) {
        FUZZ_CHECK(cells.empty());
        return;
    }
    int top = line.words[0].top, bottom = line.words[0].bottom;
    for (const Word& w : line.words) {
        top = std::min(top, w.top);
        bottom = std::max(bottom, w.bottom);
    }
    const double wide = kCellGapLineHeights * std::max(1, bottom - top);
    size_t gaps = 0;
    int right = line.words[0].right;
    std::string words;
    for (size_t i = 0; i < line.words.size(); ++i) {
        if (i > 0 && line.words[i].left - right > wide) ++gaps;
        right = std::max(right, line.words[i].right);
        if (!line.words[i].text.empty()) words += (words.empty() ? "" : " ") + line.words[i].text;
    }
    FUZZ_CHECK(cells.size() == gaps + 1);
    std::string joined;
    for (const std::string& cell : cells) {
        if (!cell.empty()) joined += (joined.empty() ? "" : " ") + cell;
        double value = 0;
        if (ParseNumber(cell, value)) FUZZ_CHECK(std::isfinite(value));
    }
    FUZZ_CHECK(joined == words);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    if (in.Number<uint8_t>() % 2) LaidOutCellsSplitBack(in);
    else AnyWordsKeepTheirText(in);
    return 0;
}
