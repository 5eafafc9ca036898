// A table's grid from any words at any page coordinates: rows keep every word with text once,
// joined rows too; a table holds every word of its rows once, in as many rows; a table found
// without lines lies among the words.
#include "FuzzInput.h"
#include "TableGrid.h"
#include <algorithm>
#include <map>

using namespace ocr_bridge;

namespace {

// Coordinates of pages up to about 70 cm at 300 dpi.
const int kCoordinateRange = 1 << 13;

std::string WordText(FuzzInput& in)
{
    static const char kChars[] = "ab01.,- ";
    const unsigned length = in.Number<uint8_t>() % 5;
    std::string text;
    for (unsigned i = 0; i < length; ++i) text += kChars[in.Number<uint8_t>() % (sizeof kChars - 1)];
    return text;
}

std::map<std::string, int> WordsOf(const std::vector<TextLine>& lines)
{
    std::map<std::string, int> words;
    for (const TextLine& l : lines)
        for (const Word& w : l.words) ++words[w.text];
    return words;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in(data, size);
    std::vector<TextLine> lines(in.Number<uint8_t>() % 12);
    std::map<std::string, int> kept;
    int left = kCoordinateRange, right = 0, top = kCoordinateRange, bottom = 0;
    for (TextLine& line : lines) {
        const unsigned count = in.Number<uint8_t>() % 8;
        for (unsigned i = 0; i < count; ++i) {
            Word w;
            w.text = WordText(in);
            // Words without spaces, as the recogniser gives them, unless only spaces.
            if (!IsBlank(w.text)) w.text.erase(std::remove(w.text.begin(), w.text.end(), ' '), w.text.end());
            w.left = static_cast<int>(in.Number<uint16_t>() % kCoordinateRange);
            w.right = w.left + static_cast<int>(in.Number<uint16_t>() % 2000) - 100;
            w.top = static_cast<int>(in.Number<uint16_t>() % kCoordinateRange);
            w.bottom = w.top + static_cast<int>(in.Number<uint8_t>()) - 20;
            if (!IsBlank(w.text) && w.right > w.left && w.bottom > w.top) {
                ++kept[w.text];
                left = std::min(left, w.left);
                right = std::max(right, w.right);
                top = std::min(top, w.top);
                bottom = std::max(bottom, w.bottom);
            }
            line.words.push_back(w);
        }
    }
    std::vector<int> xs, ys;
    for (unsigned n = in.Number<uint8_t>() % 6; n > 0; --n) xs.push_back(in.Number<uint16_t>() % kCoordinateRange);
    for (unsigned n = in.Number<uint8_t>() % 6; n > 0; --n) ys.push_back(in.Number<uint16_t>() % kCoordinateRange);
    const bool ruled = in.Number<uint8_t>() % 2;

    const std::vector<TextLine> rows = RowsOf(lines);
    FUZZ_CHECK(WordsOf(rows) == kept);
    const std::vector<TextLine> joined = JoinRowsBetweenRules(rows, ys);
    FUZZ_CHECK(WordsOf(joined) == kept);
    const std::vector<TextLine> table = TableOf(joined, xs, ruled);
    if (!table.empty()) {
        FUZZ_CHECK(table.size() == joined.size());
        std::map<std::string, int> inCells;
        for (const TextLine& row : table) {
            FUZZ_CHECK(row.tableRow);
            for (const std::string& cell : row.cells) {
                size_t start = 0;
                while (start < cell.size()) {
                    size_t end = cell.find(' ', start);
                    if (end == std::string::npos) end = cell.size();
                    ++inCells[cell.substr(start, end - start)];
                    start = end + 1;
                }
            }
        }
        FUZZ_CHECK(inCells == kept);
    }
    for (const Area& a : AlignedTables(lines))
        FUZZ_CHECK(a.left >= left && a.right <= right && a.top >= top && a.bottom <= bottom && a.left < a.right &&
                   a.top < a.bottom);
    return 0;
}
