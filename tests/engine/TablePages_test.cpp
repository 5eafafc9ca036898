// Tables in the workbook, read by the real recogniser from pages rendered at build time
// (tools/table-page.sh) with the settings that ship (page segmentation 3, tables read again in
// mode 6, orientation and deskew on): every table row one sheet row, in order and once, every cell
// in its column, numbers as numbers that show their printed decimals, text as text; the workbook
// holds the words of the text file of the same page.
#include "BridgeProcess.h"
#include "SheetLayout.h"
#include <gtest/gtest.h>
#include <cmath>
#include <map>

using namespace bridge_process;

namespace {

const char kPages[] = TABLE_PAGES_DIR;
const char kAccuracy[] = TABLE_ACCURACY_TOOL;

struct Cell
{
    bool number = false;
    std::string format, shown;
    bool Empty() const { return shown.empty(); }
};

using Sheet = std::map<int, std::map<int, Cell>>; // row, column (from 1)

std::vector<std::string> Split(const std::string& line, char by)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t end = line.find(by, start);
        parts.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        if (!l.empty()) lines.push_back(l);
    return lines;
}

// The output of a command, or empty when it failed.
std::string Output(const std::string& command)
{
    std::string out;
    FILE* p = popen(command.c_str(), "r");
    if (!p) return out;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    return pclose(p) == 0 ? out : std::string();
}

Sheet ReadSheet(const std::string& workbook)
{
    Sheet sheet;
    for (const std::string& line : Lines(Output(std::string(kAccuracy) + " dump '" + workbook + "'"))) {
        // sheet  row  column  type  number format  shown
        std::vector<std::string> f = Split(line, '\t');
        if (f.size() != 6 || f[0] != "Page 1") continue;
        sheet[std::stoi(f[1])][std::stoi(f[2])] = Cell{ f[3] == "n", f[4], f[5] };
    }
    return sheet;
}

// Code points of UTF-8 text.
std::vector<unsigned> CodePoints(const std::string& s)
{
    std::vector<unsigned> out;
    for (size_t i = 0; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) out.push_back(static_cast<unsigned char>(s[i]));
        else if (!out.empty()) out.back() = out.back() * 256 + static_cast<unsigned char>(s[i]);
    return out;
}

size_t EditDistance(const std::string& a, const std::string& b)
{
    const std::vector<unsigned> x = CodePoints(a), y = CodePoints(b);
    std::vector<size_t> d(y.size() + 1);
    for (size_t j = 0; j <= y.size(); ++j) d[j] = j;
    for (size_t i = 1; i <= x.size(); ++i) {
        size_t diagonal = d[0];
        d[0] = i;
        for (size_t j = 1; j <= y.size(); ++j) {
            const size_t up = d[j];
            d[j] = std::min({ d[j] + 1, d[j - 1] + 1, diagonal + (x[i - 1] == y[j - 1] ? 0 : 1) });
            diagonal = up;
        }
    }
    return d[y.size()];
}

bool HasNonAscii(const std::string& s)
{
    return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

int FormatDecimals(const std::string& format)
{
    const size_t dot = format.find('.');
    return format == "General" || dot == std::string::npos ? 0 : static_cast<int>(format.size() - dot - 1);
}

// The cell as the page printed it: a number with its value and decimals, or the same text. A letter
// with a diacritic may come back without it (Tesseract's English data); that is the only slack.
testing::AssertionResult SameCell(const std::string& printed, const Cell& got)
{
    ocr_bridge::PrintedNumber number;
    if (printed.empty()) {
        if (got.Empty()) return testing::AssertionSuccess();
        return testing::AssertionFailure() << "an empty cell holds \"" << got.shown << "\"";
    }
    if (ocr_bridge::ParseNumber(printed, number)) {
        if (!got.number) return testing::AssertionFailure() << printed << " is the text \"" << got.shown << "\"";
        ocr_bridge::PrintedNumber shown;
        if (!ocr_bridge::ParseNumber(got.shown, shown) || std::fabs(shown.value - number.value) > 1e-9 ||
            FormatDecimals(got.format) != number.decimals)
            return testing::AssertionFailure() << printed << " is the number " << got.shown << " (format " << got.format << ")";
        return testing::AssertionSuccess();
    }
    if (got.number) return testing::AssertionFailure() << "the text " << printed << " is the number " << got.shown;
    if (got.shown == printed || (HasNonAscii(printed) && EditDistance(printed, got.shown) <= 1))
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "\"" << printed << "\" reads \"" << got.shown << "\"";
}

std::string RowText(const std::map<int, Cell>& row)
{
    std::string s;
    for (const auto& c : row) s += "[" + std::to_string(c.first) + "] " + c.second.shown + "  ";
    return s;
}

class TablePage : public testing::TestWithParam<const char*>
{
protected:
    ScratchFolder dir;
    std::string Page() const
    {
        const std::string kind = GetParam();
        return std::string(kPages) + "/" + kind + (kind.size() >= 5 && kind.compare(kind.size() - 5, 5, "photo") == 0 ? ".jpg" : ".png");
    }
    std::string Truth(const char* extension) const { return std::string(kPages) + "/" + GetParam() + extension; }
    int Recognise(const std::string& format, const std::string& output) const
    {
        return RunBridge({ "--jobs", "1", "--psm", "3", "--table-psm", "6", "--orient", "--deskew", "eng", format,
                           output, Page() });
    }
};

} // namespace

TEST_P(TablePage, EveryRowAndCellInPlaceOnce)
{
    const std::string workbook = dir.File("page.xlsx");
    ASSERT_EQ(0, Recognise("xlsx", workbook));
    const Sheet sheet = ReadSheet(workbook);
    ASSERT_FALSE(sheet.empty());
    std::vector<std::vector<std::string>> truth;
    for (const std::string& line : Lines(Read(Truth(".cells")))) truth.push_back(Split(line, '\t'));
    ASSERT_GE(truth.size(), 3u);

    // The header row, then each row of the table on the next sheet row, from column A.
    int header = 0;
    for (const auto& row : sheet)
        if (!header && row.second.count(1) && row.second.at(1).shown == truth[0][0]) header = row.first;
    ASSERT_NE(0, header) << "no row starts with " << truth[0][0];
    for (size_t r = 0; r < truth.size(); ++r) {
        const int at = header + static_cast<int>(r);
        SCOPED_TRACE("table row " + std::to_string(r + 1) + ", sheet row " + std::to_string(at));
        ASSERT_TRUE(sheet.count(at)) << "no sheet row";
        const std::map<int, Cell>& row = sheet.at(at);
        for (size_t c = 0; c < truth[r].size(); ++c) {
            const auto got = row.find(static_cast<int>(c) + 1);
            EXPECT_TRUE(SameCell(truth[r][c], got == row.end() ? Cell() : got->second))
                << "column " << c + 1 << " of " << RowText(row);
        }
        EXPECT_LE(row.rbegin()->first, static_cast<int>(truth[r].size())) << "cells beyond the table: " << RowText(row);
    }
    // No table row written twice: each row's first cell begins one sheet row only.
    for (const auto& t : truth) {
        int seen = 0;
        for (const auto& row : sheet)
            if (row.second.count(1) && row.second.at(1).shown == t[0]) ++seen;
        EXPECT_EQ(1, seen) << t[0];
    }
    // The text around the table stays, above and below it.
    const std::vector<std::string> text = Lines(Read(Truth(".txt")));
    const std::string& first = text.front();
    EXPECT_LT(0, header - 1) << "nothing above the table";
    bool above = false;
    for (const auto& row : sheet)
        if (row.first < header)
            for (const auto& c : row.second) above = above || EditDistance(c.second.shown, first) <= 2;
    EXPECT_TRUE(above) << first;
}

TEST_P(TablePage, TheWorkbookHoldsTheWordsOfTheTextFile)
{
    const std::string workbook = dir.File("page.xlsx"), text = dir.File("page.txt");
    ASSERT_EQ(0, Recognise("xlsx", workbook));
    ASSERT_EQ(0, Recognise("text", text));
    const std::vector<std::string> counts = Split(Lines(Output(std::string(kAccuracy) + " retention '" + text + "' '" +
                                                               workbook + "' '" + Truth(".txt") + "'")).at(0), '\t');
    ASSERT_EQ(6u, counts.size());
    // kept, all: the text file's words; keptRight, allRight: those of them that are the page's own;
    // textRight, pageWords: the page's words, and those the text file has
    int n[6];
    for (int i = 0; i < 6; ++i) n[i] = std::stoi(counts[static_cast<size_t>(i)]);
    const int kept = n[0], all = n[1], keptRight = n[2], allRight = n[3], textRight = n[4], pageWords = n[5];
    ASSERT_LT(10, all);
    if (textRight * 100 >= pageWords * 98) {
        // A word read differently in the two counts as lost.
        EXPECT_GE(kept * 100, all * 98) << kept << " of " << all << " words";
    } else {
        // The text file tore some of the page's words (a till's prices read as columns of their
        // own): the workbook keeps every word the text file has right.
        EXPECT_GE(keptRight * 100, allRight * 98) << keptRight << " of the text file's " << allRight
                                                  << " right words; it has " << textRight << " of the page's " << pageWords;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, TablePage,
                         testing::Values("grid", "box", "rules", "plain", "framed", "spaced", "stacked", "letter", "receipt", "till", "receipt-photo", "grey", "photo"),
                         [](const testing::TestParamInfo<const char*>& i) {
                             std::string name = i.param;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });
