#include "TableRows.h"
#include "Engines.h"
#include "PageImage.h"
#include "TableGrid.h"
#include "TableLines.h"
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <leptonica/allheaders.h>
#include <algorithm>
#include <memory>
#include <vector>

namespace ocr_bridge {

namespace {

struct Region
{
    Area area;
    std::vector<int> ruleXs, ruleYs;
    bool ruled = false;    // ruled between its columns: the rules say where cells are
    bool block = false;    // the layout's own table block: read by rows even without a grid
    bool replaces = false; // its rows stand for the layout's lines inside it
    bool written = false;
    std::vector<TextLine> rows;
};

// More words than this to a row on average are running text, not a table's rows.
const size_t kMaxWordsPerTableRow = 6;

bool Overlap(const Area& a, const Area& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

void Join(Region& into, const Region& r)
{
    into.area.left = std::min(into.area.left, r.area.left);
    into.area.top = std::min(into.area.top, r.area.top);
    into.area.right = std::max(into.area.right, r.area.right);
    into.area.bottom = std::max(into.area.bottom, r.area.bottom);
    into.block = into.block || r.block;
}

// The other areas joined where they meet, and left out where they meet a
// ruled table, whose rules tell its extent better.
std::vector<Region> Regions(const std::vector<Region>& ruled, const std::vector<Region>& others)
{
    std::vector<Region> regions;
    for (const Region& o : others) {
        bool meetsRuled = false;
        for (const Region& r : ruled) meetsRuled = meetsRuled || (r.replaces && Overlap(r.area, o.area));
        if (meetsRuled) continue;
        regions.push_back(o);
        // Joined areas may now meet others.
        for (bool again = true; again;) {
            again = false;
            for (size_t i = 0; i < regions.size() && !again; ++i)
                for (size_t j = i + 1; j < regions.size() && !again; ++j)
                    if (Overlap(regions[i].area, regions[j].area)) {
                        Join(regions[i], regions[j]);
                        regions.erase(regions.begin() + static_cast<long>(j));
                        again = true;
                    }
        }
    }
    return regions;
}

// Tesseract may read a lone digit of a noisy cell as its look-alike ("2" as "Z", "1" as "i", "3"
// as "iS)"): a short text of such characters only, which is no number.
bool LooksLikeMisreadNumber(const std::string& text)
{
    static const char kAlike[] = "0123456789ilIoOZzSsBbgqT|!()[]{}/\\$.,";
    double value = 0;
    return !text.empty() && text.size() <= 4 && text.find_first_not_of(kAlike) == std::string::npos &&
           !ParseNumber(text, value);
}

// Engine settings for reading one cell again, put back however the reading ends.
class CellReading
{
public:
    explicit CellReading(tesseract::TessBaseAPI& api) : m_api(api), m_mode(api.GetPageSegMode())
    {
        m_api.SetPageSegMode(tesseract::PSM_SINGLE_LINE);
        m_api.SetVariable("tessedit_char_whitelist", "0123456789.,-");
    }
    ~CellReading()
    {
        m_api.SetVariable("tessedit_char_whitelist", "");
        m_api.SetPageSegMode(m_mode);
    }
    CellReading(const CellReading&) = delete;
    CellReading& operator=(const CellReading&) = delete;

private:
    tesseract::TessBaseAPI& m_api;
    tesseract::PageSegMode m_mode;
};

// The page set again for the next table's reading, however a cell's reading ends.
struct PageBack
{
    PageBack(tesseract::TessBaseAPI& api, Pix* page) : api(api), page(page) {}
    ~PageBack()
    {
        if (changed && page) api.SetImage(page);
    }
    PageBack(const PageBack&) = delete;
    PageBack& operator=(const PageBack&) = delete;
    tesseract::TessBaseAPI& api;
    Pix* page;
    bool changed = false;
};

// A reading of digits only that Tesseract is less sure of than this is no better than the letters.
const int kMinNumberConfidence = 85;

// In a column whose cells are mostly numbers, each cell that looks like a misread number is read
// again on its own with digits only, and takes that reading when it is a confident number. False
// when recognition fails or the page runs out of time.
bool ReadNumbersAgain(tesseract::TessBaseAPI& api, tesseract::ETEXT_DESC& monitor, Pix* page, int atX, int atY,
                      std::vector<TextLine>& table)
{
    size_t columns = 0;
    for (const TextLine& row : table) columns = std::max(columns, row.cells.size());
    std::unique_ptr<CellReading> reading;
    PixOwner binary(nullptr);
    PageBack back(api, page);
    for (size_t c = 0; c < columns; ++c) {
        size_t filled = 0, numbers = 0;
        std::vector<size_t> doubtful;
        for (size_t r = 0; r < table.size(); ++r) {
            if (c >= table[r].cells.size() || table[r].cells[c].empty()) continue;
            ++filled;
            double value = 0;
            if (ParseNumber(table[r].cells[c], value)) ++numbers;
            else if (LooksLikeMisreadNumber(table[r].cells[c]) && c < table[r].cellBoxes.size()) doubtful.push_back(r);
        }
        if (doubtful.empty() || numbers < 2 || numbers * 2 < filled) continue;
        if (!reading) reading.reset(new CellReading(api));
        for (size_t r : doubtful) {
            const Word& box = table[r].cellBoxes[c];
            // White around the glyphs, less above and below: the next row's digits are near.
            const int padX = std::max(6, (box.bottom - box.top) / 2), padY = std::max(4, (box.bottom - box.top) / 4);
            if (!binary.pix) binary.pix = api.GetThresholdedImage();
            if (!binary.pix) return true;
            const int width = pixGetWidth(binary.pix), height = pixGetHeight(binary.pix);
            const int left = std::max(0, box.left - atX - padX), top = std::max(0, box.top - atY - padY);
            const int right = std::min(width, box.right - atX + padX), bottom = std::min(height, box.bottom - atY + padY);
            if (right <= left || bottom <= top) continue;
            BOX* clip = boxCreate(left, top, right - left, bottom - top);
            PixOwner cell(pixClipRectangle(binary.pix, clip, nullptr));
            boxDestroy(&clip);
            if (!cell.pix) continue;
            // The binary page of the table just read: Tesseract thresholds the rectangle it reads,
            // and a cell alone is too small for that.
            PixOwner framed(pixAddBorder(cell.pix, 20, 0));
            if (!framed.pix) continue;
            pixCopyResolution(framed.pix, binary.pix);
            api.SetImage(framed.pix);
            back.changed = true;
            if (api.Recognize(&monitor) != 0 || monitor.deadline_exceeded()) return false;
            std::unique_ptr<char[]> text(api.GetUTF8Text());
            std::string read = text ? text.get() : "";
            read.erase(std::remove_if(read.begin(), read.end(), [](char ch) { return ch == ' ' || ch == '\n'; }), read.end());
            double value = 0;
            if (!read.empty() && ParseNumber(read, value) && api.MeanTextConf() >= kMinNumberConfidence)
                table[r].cells[c] = read;
        }
    }
    return true;
}

void Emit(Region& r, std::vector<TextLine>& out)
{
    if (r.written) return;
    r.written = true;
    for (TextLine& row : r.rows) out.push_back(std::move(row));
}

} // namespace

bool ReadTablesByRows(tesseract::TessBaseAPI& api, const RecognitionJob& job, tesseract::ETEXT_DESC& monitor,
                      PageResult& result)
{
    std::vector<TextLine> items; // the layout's lines
    std::vector<Region> found;
    {
        std::unique_ptr<char[]> text(api.GetUTF8Text());
        if (text) result.text = text.get();
        std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
        bool more = it != nullptr;
        while (more) {
            if (it->IsAtBeginningOf(tesseract::RIL_BLOCK) && it->BlockType() == tesseract::PT_TABLE) {
                Region r;
                it->BoundingBox(tesseract::RIL_BLOCK, &r.area.left, &r.area.top, &r.area.right, &r.area.bottom);
                r.block = true;
                found.push_back(r);
            }
            if (!it->Empty(tesseract::RIL_WORD)) {
                if (items.empty() || it->IsAtBeginningOf(tesseract::RIL_TEXTLINE)) items.emplace_back();
                Word w;
                std::unique_ptr<char[]> wordText(it->GetUTF8Text(tesseract::RIL_WORD));
                if (wordText) w.text = wordText.get();
                it->BoundingBox(tesseract::RIL_WORD, &w.left, &w.top, &w.right, &w.bottom);
                items.back().words.push_back(std::move(w));
            }
            more = it->Next(tesseract::RIL_WORD);
        }
    }

    // Tables set without lines, from where the layout put the words, whatever blocks it made.
    for (const Area& a : AlignedTables(items)) {
        Region r;
        r.area = a;
        found.push_back(r);
    }
    Pix* page = api.GetInputImage();
    PixOwner kept(page ? pixClone(page) : nullptr);
    Pix* cleanPix = nullptr;
    std::vector<Region> regions;
    for (const RuledTable& t : FindRuledTables(kept.pix, &cleanPix)) {
        Region r;
        r.area = t.area;
        r.ruleXs = t.ruleXs;
        r.ruleYs = t.ruleYs;
        r.ruled = t.grid;
        regions.push_back(r);
    }
    PixOwner clean(cleanPix);
    if (!kept.pix) found.clear();
    // The smallest first: of a box around a grid, the grid is the table.
    std::stable_sort(regions.begin(), regions.end(), [](const Region& a, const Region& b) {
        return static_cast<long long>(a.area.right - a.area.left) * (a.area.bottom - a.area.top) <
               static_cast<long long>(b.area.right - b.area.left) * (b.area.bottom - b.area.top);
    });

    const int width = kept.pix ? pixGetWidth(kept.pix) : 0, height = kept.pix ? pixGetHeight(kept.pix) : 0;
    // The area is tight on the ink; the table mode wants some white around it.
    const int margin = 12;
    // Reads the region again by rows; false when recognition fails or runs out of time.
    auto read = [&](Region& r) {
        const int left = std::max(0, r.area.left - margin), top = std::max(0, r.area.top - margin);
        const int right = std::min(width, r.area.right + margin), bottom = std::min(height, r.area.bottom + margin);
        if (right <= left || bottom <= top) return true;
        api.SetRectangle(left, top, right - left, bottom - top);
        if (api.Recognize(&monitor) != 0 || monitor.deadline_exceeded()) return false;
        // Only the words inside the area: the margin may take in a part of the text around it,
        // which the layout's reading keeps.
        std::vector<TextLine> lines = Extract(api).lines;
        for (TextLine& l : lines)
            l.words.erase(std::remove_if(l.words.begin(), l.words.end(), [&](const Word& w) { return !r.area.Holds(w); }),
                          l.words.end());
        std::vector<TextLine> rows = JoinRowsBetweenRules(RowsOf(lines), r.ruleYs);
        // A grid's rules hold it together; without them, tables one above the other have columns
        // of their own, and a caption between them is text.
        std::vector<std::vector<TextLine>> groups;
        if (r.ruled) groups.push_back(rows);
        else groups = RowGroups(rows);
        std::vector<TextLine> table;
        bool anyTable = false;
        for (const std::vector<TextLine>& group : groups) {
            std::vector<TextLine> part = TableOf(group, r.ruleXs, r.ruled);
            anyTable = anyTable || !part.empty();
            const std::vector<TextLine>& use = part.empty() ? group : part;
            table.insert(table.end(), use.begin(), use.end());
        }
        if (!anyTable) table.clear();
        if (!table.empty() && !ReadNumbersAgain(api, monitor, clean.pix ? clean.pix : kept.pix, left, top, table)) return false;
        if (!table.empty()) {
            r.rows = std::move(table);
            r.replaces = true;
        } else if (r.block && !rows.empty()) {
            // The layout's own table block without columns to find: its lines by rows.
            r.rows = std::move(rows);
            r.replaces = true;
        }
        return true;
    };
    // The page without its rules: a rule read as text gives words of nothing, and in the table
    // mode it hides the rows between the ones at the top and the bottom.
    bool ok = true;
    if (!regions.empty() || !found.empty()) {
        if (clean.pix) api.SetImage(clean.pix);
        api.SetPageSegMode(static_cast<tesseract::PageSegMode>(job.tablePageSegmentation));
        for (Region& r : regions) {
            bool holdsTable = false;
            for (const Region& o : regions) holdsTable = holdsTable || (o.replaces && Overlap(o.area, r.area));
            if (holdsTable) continue;
            // Rules with none between columns (a box, rules above and below) may frame running
            // text, a letterhead and a footer: read again only where the layout's words form columns.
            if (!r.ruled) {
                std::vector<TextLine> inside;
                for (const TextLine& line : items) {
                    inside.emplace_back();
                    for (const Word& w : line.words)
                        if (r.area.Holds(w)) inside.back().words.push_back(w);
                }
                // Rows of many words are running text; the layout may have dropped a table's lone
                // numbers, so fewer than two columns of its words still say nothing.
                const std::vector<TextLine> rows = RowsOf(inside);
                size_t rowWords = 0;
                for (const TextLine& row : rows) rowWords += row.words.size();
                if (rows.empty() || rowWords > kMaxWordsPerTableRow * rows.size()) continue;
                // A frame around more than a table (a page's border, a box with a caption and a
                // note inside): the table set without lines in it is read, not the frame.
                size_t words = 0, inTable = 0;
                const std::vector<Area> tables = AlignedTables(inside);
                for (const TextLine& row : rows)
                    for (const Word& w : row.words) {
                        ++words;
                        for (const Area& a : tables)
                            if (a.Holds(w)) {
                                ++inTable;
                                break;
                            }
                    }
                if (!tables.empty() && (words - inTable) * 10 > words) continue;
            }
            ok = ok && read(r);
        }
        // Rules that turned out to hold no table (a letterhead's and a footer's) leave the rest alone.
        if (ok)
            for (Region& r : Regions(regions, found)) {
                ok = ok && read(r);
                regions.push_back(std::move(r));
            }
        api.SetPageSegMode(static_cast<tesseract::PageSegMode>(job.pageSegmentation));
    }
    if (!ok) return false;

    // The layout's lines in its order, each table's rows where its first word was; the words
    // inside a table that stands for them go.
    for (const TextLine& line : items) {
        TextLine outside;
        Region* table = nullptr;
        for (const Word& w : line.words) {
            Region* holder = nullptr;
            for (Region& r : regions)
                if (r.replaces && r.area.Holds(w)) holder = &r;
            if (holder) {
                if (!table) table = holder;
            } else if (!IsBlank(w.text)) {
                outside.words.push_back(w);
            }
        }
        if (!outside.words.empty()) result.lines.push_back(std::move(outside));
        if (table) Emit(*table, result.lines);
    }
    for (Region& r : regions)
        if (r.replaces) Emit(r, result.lines);
    return true;
}

} // namespace ocr_bridge
