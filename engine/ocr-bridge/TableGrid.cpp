#include "TableGrid.h"
#include <algorithm>

namespace ocr_bridge {

bool IsBlank(const std::string& text) { return text.find_first_not_of(" \t\r\n") == std::string::npos; }

namespace {

struct Band
{
    int top = 0, bottom = 0;
};

Band BandOf(const TextLine& line)
{
    Band b{ line.words.front().top, line.words.front().bottom };
    for (const Word& w : line.words) {
        b.top = std::min(b.top, w.top);
        b.bottom = std::max(b.bottom, w.bottom);
    }
    return b;
}

int MedianHeight(const std::vector<TextLine>& rows)
{
    std::vector<int> heights;
    for (const TextLine& r : rows)
        if (!r.words.empty()) {
            Band b = BandOf(r);
            heights.push_back(b.bottom - b.top);
        }
    if (heights.empty()) return 1;
    std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
    return std::max(1, heights[heights.size() / 2]);
}

// The line's words in runs apart by more than the cell gap; each run's word count.
std::vector<size_t> CellWordCounts(const TextLine& row)
{
    std::vector<size_t> counts;
    if (row.words.empty()) return counts;
    Band b = BandOf(row);
    const double wide = kCellGapLineHeights * std::max(1, b.bottom - b.top);
    int right = 0;
    for (size_t i = 0; i < row.words.size(); ++i) {
        if (i == 0 || row.words[i].left - right > wide) counts.push_back(0);
        ++counts.back();
        right = std::max(right, row.words[i].right);
    }
    return counts;
}

} // namespace

std::vector<TextLine> RowsOf(const std::vector<TextLine>& lines)
{
    std::vector<int> heights;
    for (const TextLine& line : lines)
        for (const Word& w : line.words)
            if (!IsBlank(w.text) && w.right > w.left && w.bottom > w.top) heights.push_back(w.bottom - w.top);
    std::vector<TextLine> rows;
    if (heights.empty()) return rows;
    std::nth_element(heights.begin(), heights.begin() + static_cast<long>(heights.size() / 2), heights.end());
    const long long tall = 5LL * heights[heights.size() / 2] / 2;
    // A word many lines high is a column the layout misread as one word: it would join every row
    // it spans. It goes to the row at its middle instead.
    std::vector<TextLine> kept;
    std::vector<Word> tallWords;
    for (const TextLine& line : lines) {
        TextLine l;
        for (const Word& w : line.words) {
            if (IsBlank(w.text) || w.right <= w.left || w.bottom <= w.top) continue;
            if (w.bottom - w.top > tall) tallWords.push_back(w);
            else l.words.push_back(w);
        }
        if (!l.words.empty()) kept.push_back(std::move(l));
    }
    std::stable_sort(kept.begin(), kept.end(), [](const TextLine& a, const TextLine& b) {
        Band x = BandOf(a), y = BandOf(b);
        return static_cast<long long>(x.top) + x.bottom < static_cast<long long>(y.top) + y.bottom;
    });
    std::vector<Band> bands;
    for (TextLine& line : kept) {
        Band b = BandOf(line);
        if (!rows.empty()) {
            Band& last = bands.back();
            const long long overlap = static_cast<long long>(std::min(last.bottom, b.bottom)) - std::max(last.top, b.top);
            const long long smaller = std::min(static_cast<long long>(last.bottom) - last.top,
                                               static_cast<long long>(b.bottom) - b.top);
            if (2 * overlap >= smaller) {
                TextLine& row = rows.back();
                row.words.insert(row.words.end(), line.words.begin(), line.words.end());
                last.top = std::min(last.top, b.top);
                last.bottom = std::max(last.bottom, b.bottom);
                continue;
            }
        }
        rows.push_back(std::move(line));
        bands.push_back(b);
    }
    for (const Word& w : tallWords) {
        const long long middle = (static_cast<long long>(w.top) + w.bottom) / 2;
        size_t best = 0;
        long long distance = -1;
        for (size_t i = 0; i < rows.size(); ++i) {
            const long long d = middle < bands[i].top ? bands[i].top - middle
                                : middle > bands[i].bottom ? middle - bands[i].bottom : 0;
            if (distance < 0 || d < distance) {
                distance = d;
                best = i;
            }
        }
        if (distance < 0) {
            rows.emplace_back();
            bands.push_back(Band{ w.top, w.bottom });
        }
        rows[best].words.push_back(w);
    }
    for (TextLine& row : rows)
        std::stable_sort(row.words.begin(), row.words.end(),
                         [](const Word& a, const Word& b) { return a.left < b.left; });
    return rows;
}

// More space than this many row heights between two rows parts them.
const int kBlankLineHeights = 2;

std::vector<std::vector<TextLine>> RowGroups(const std::vector<TextLine>& rows)
{
    std::vector<std::vector<TextLine>> groups;
    const int height = MedianHeight(rows);
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i].words.empty()) continue;
        if (groups.empty() || BandOf(rows[i]).top - BandOf(groups.back().back()).bottom > kBlankLineHeights * height)
            groups.emplace_back();
        groups.back().push_back(rows[i]);
    }
    return groups;
}

std::vector<TextLine> JoinRowsBetweenRules(const std::vector<TextLine>& rows, const std::vector<int>& ruleYs)
{
    std::vector<int> ys(ruleYs);
    std::sort(ys.begin(), ys.end());
    std::vector<size_t> bands;
    for (const TextLine& r : rows) {
        if (r.words.empty()) return rows;
        const Band b = BandOf(r);
        const int middle = b.top + (b.bottom - b.top) / 2;
        bands.push_back(static_cast<size_t>(std::lower_bound(ys.begin(), ys.end(), middle) - ys.begin()));
    }
    size_t parted = 0, together = 0;
    for (size_t i = 1; i < bands.size(); ++i) (bands[i] != bands[i - 1] ? parted : together) += 1;
    if (!together || parted <= together) return rows;
    std::vector<TextLine> joined;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i > 0 && bands[i] == bands[i - 1]) {
            joined.back().words.insert(joined.back().words.end(), rows[i].words.begin(), rows[i].words.end());
            continue;
        }
        joined.push_back(rows[i]);
    }
    return joined;
}

std::vector<std::pair<int, int>> ColumnsOf(const std::vector<TextLine>& rows, const std::vector<int>& ruleXs)
{
    std::vector<std::pair<int, int>> columns;
    bool any = false;
    int left = 0, right = 0;
    for (const TextLine& r : rows)
        for (const Word& w : r.words) {
            if (!any || w.left < left) left = w.left;
            if (!any || w.right > right) right = w.right;
            any = true;
        }
    if (!any || right <= left) return columns;

    std::vector<int> inner;
    for (int x : ruleXs)
        if (x > left && x < right) inner.push_back(x);
    std::sort(inner.begin(), inner.end());
    inner.erase(std::unique(inner.begin(), inner.end()), inner.end());
    if (!inner.empty()) {
        int from = left;
        for (int x : inner) {
            columns.emplace_back(from, x);
            from = x;
        }
        columns.emplace_back(from, right + 1);
        return columns;
    }

    // How many rows cover each x of the span; a gutter is a wide enough run that (nearly) none does.
    const size_t width = static_cast<size_t>(right - left);
    // Beyond a sane page width there is no table to find; the check keeps the counts bounded.
    if (width > 100000) return columns;
    // Each row's words merged into runs, so that a row counts once where its words overlap.
    std::vector<int> delta(width + 2, 0);
    for (const TextLine& r : rows) {
        std::vector<std::pair<int, int>> spans;
        for (const Word& w : r.words)
            if (w.right > w.left) spans.emplace_back(w.left - left, w.right - left);
        std::sort(spans.begin(), spans.end());
        for (size_t i = 0; i < spans.size();) {
            int from = spans[i].first, to = spans[i].second;
            for (++i; i < spans.size() && spans[i].first <= to; ++i) to = std::max(to, spans[i].second);
            ++delta[static_cast<size_t>(from)];
            --delta[static_cast<size_t>(to)];
        }
    }
    std::vector<int> covered(width + 1, 0);
    int depth = 0;
    for (size_t x = 0; x < width; ++x) {
        depth += delta[x];
        covered[x] = depth;
    }
    const int allowed = static_cast<int>(rows.size() / 6);
    const int minGap = std::max(2, static_cast<int>(kGutterLineHeights * MedianHeight(rows)));
    int from = left;
    size_t x = 0;
    while (x < width) {
        if (covered[x] > allowed) {
            ++x;
            continue;
        }
        size_t end = x;
        while (end < width && covered[end] <= allowed) ++end;
        if (static_cast<int>(end - x) >= minGap && x > 0 && end < width) {
            const int cut = left + static_cast<int>((x + end) / 2);
            columns.emplace_back(from, cut);
            from = cut;
        }
        x = end;
    }
    columns.emplace_back(from, right + 1);
    return columns;
}

std::vector<TextLine> TableOf(const std::vector<TextLine>& rows, const std::vector<int>& ruleXs, bool ruled)
{
    std::vector<TextLine> table;
    const std::vector<std::pair<int, int>> columns = ColumnsOf(rows, ruleXs);
    if (columns.size() < 2) return table;
    size_t wide = 0, filled = 0, words = 0;
    for (const TextLine& r : rows) {
        TextLine row;
        row.tableRow = true;
        row.words = r.words;
        row.cells.assign(columns.size(), std::string());
        row.cellBoxes.assign(columns.size(), Word());
        for (const Word& w : r.words) {
            const int middle = w.left + (w.right - w.left) / 2;
            size_t c = 0;
            while (c + 1 < columns.size() && middle >= columns[c].second) ++c;
            std::string& cell = row.cells[c];
            Word& box = row.cellBoxes[c];
            if (!cell.empty()) {
                cell += ' ';
                box.left = std::min(box.left, w.left);
                box.top = std::min(box.top, w.top);
                box.right = std::max(box.right, w.right);
                box.bottom = std::max(box.bottom, w.bottom);
            } else {
                ++filled;
                box.left = w.left, box.top = w.top, box.right = w.right, box.bottom = w.bottom;
            }
            cell += w.text;
            ++words;
        }
        size_t cells = 0;
        for (const std::string& cell : row.cells) cells += cell.empty() ? 0 : 1;
        if (cells >= 2) ++wide;
        // Trailing empty cells are no cells.
        while (!row.cells.empty() && row.cells.back().empty()) row.cells.pop_back();
        row.cellBoxes.resize(row.cells.size());
        table.push_back(std::move(row));
    }
    // Running text set in columns has many words to a cell; a table's cells hold a few.
    if (wide < 2 || (!ruled && words > 3 * filled)) table.clear();
    return table;
}

std::vector<Area> AlignedTables(const std::vector<TextLine>& lines)
{
    std::vector<Area> areas;
    const std::vector<TextLine> rows = RowsOf(lines);
    const size_t kMinRows = 3, kMaxCellWords = 5;
    std::vector<bool> tabular(rows.size(), false);
    for (size_t i = 0; i < rows.size(); ++i) {
        const std::vector<size_t> counts = CellWordCounts(rows[i]);
        tabular[i] = counts.size() >= 2 &&
                     *std::max_element(counts.begin(), counts.end()) <= kMaxCellWords;
    }
    const int height = MedianHeight(rows);
    size_t i = 0;
    while (i < rows.size()) {
        if (!tabular[i]) {
            ++i;
            continue;
        }
        size_t end = i + 1;
        // A blank line's worth of space or more ends the table.
        while (end < rows.size() && tabular[end] &&
               BandOf(rows[end]).top - BandOf(rows[end - 1]).bottom <= kBlankLineHeights * height)
            ++end;
        if (end - i >= kMinRows) {
            std::vector<TextLine> run(rows.begin() + static_cast<long>(i), rows.begin() + static_cast<long>(end));
            if (ColumnsOf(run, {}).size() >= 2) {
                Area a{ run.front().words.front().left, BandOf(run.front()).top, 0, 0 };
                for (const TextLine& r : run)
                    for (const Word& w : r.words) {
                        a.left = std::min(a.left, w.left);
                        a.top = std::min(a.top, w.top);
                        a.right = std::max(a.right, w.right);
                        a.bottom = std::max(a.bottom, w.bottom);
                    }
                areas.push_back(a);
            }
        }
        i = end;
    }
    return areas;
}

} // namespace ocr_bridge
