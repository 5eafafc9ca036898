// Text lines as spreadsheet rows: cells and numbers.
#include "SheetLayout.h"
#include <gtest/gtest.h>

using namespace ocr_bridge;

namespace {

// Words 40 px high at the given left and right edges.
TextLine Line(const std::vector<std::tuple<const char*, int, int>>& words)
{
    TextLine line;
    for (const auto& w : words) {
        Word word;
        word.text = std::get<0>(w);
        word.left = std::get<1>(w);
        word.right = std::get<2>(w);
        word.top = 100;
        word.bottom = 140;
        line.words.push_back(word);
    }
    return line;
}

} // namespace

TEST(OcrBridgeSheet, SplitsCellsAtGapsWiderThanOneAndAHalfLineHeights)
{
    // Line height 40: a gap of 60 still joins, 61 splits.
    EXPECT_EQ((std::vector<std::string>{ "North", "1250", "41.5" }),
              SplitCells(Line({ { "North", 300, 450 }, { "1250", 820, 930 }, { "41.5", 1340, 1440 } })));
    EXPECT_EQ((std::vector<std::string>{ "The northern warehouse" }),
              SplitCells(Line({ { "The", 300, 380 }, { "northern", 400, 600 }, { "warehouse", 660, 900 } })));
    EXPECT_EQ((std::vector<std::string>{ "a", "b" }), SplitCells(Line({ { "a", 0, 10 }, { "b", 71, 80 } })));
    EXPECT_TRUE(SplitCells(TextLine()).empty());
}

TEST(OcrBridgeSheet, ReadsNumbersAsTablesWriteThem)
{
    // text          number?  value
    const struct { const char* text; bool number; double value; } cases[] = {
        { "1250", true, 1250 },
        { "41.5", true, 41.5 },
        { "-50", true, -50 },
        { "+7", true, 7 },
        { "\xE2\x88\x92" "15", true, -15 },
        { "0", true, 0 },
        { "0.25", true, 0.25 },
        { "0,25", true, 0.25 },
        { "12,5", true, 12.5 },
        { "1,234", true, 1234 },
        { "1.234", true, 1.234 },
        { "1,234,567.89", true, 1234567.89 },
        { "1.234.567", true, 1234567 },
        { "1.234,56", true, 1234.56 },
        { "007", false, 0 },
        { "00", false, 0 },
        { "1,23,456", false, 0 },
        { "12.34.56", false, 0 },
        { "1.234.5", false, 0 },
        { "1,2,3", false, 0 },
        { "12%", false, 0 },
        { "$5", false, 0 },
        { "5kg", false, 0 },
        { "", false, 0 },
        { "-", false, 0 },
        { ".5", false, 0 },
        { "5.", false, 0 },
        { "1 000", false, 0 },
        { "1234567890123456", false, 0 },
        { "North", false, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        double value = -999;
        EXPECT_EQ(c.number, ParseNumber(c.text, value));
        if (c.number) EXPECT_DOUBLE_EQ(c.value, value);
        else EXPECT_EQ(-999, value);
    }
}

TEST(OcrBridgeSheet, KnowsHowANumberWasPrinted)
{
    // text            value     decimals  grouped
    const struct { const char* text; double value; int decimals; bool grouped; } cases[] = {
        { "1.20", 1.2, 2, false },
        { "23.00", 23, 2, false },
        { "1,249.90", 1249.9, 2, true },
        { "312,50", 312.5, 2, false },
        { "1.234,5", 1234.5, 1, true },
        { "12,480", 12480, 0, true },
        { "-0.8", -0.8, 1, false },
        { "1250", 1250, 0, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        PrintedNumber n;
        ASSERT_TRUE(ParseNumber(c.text, n));
        EXPECT_DOUBLE_EQ(c.value, n.value);
        EXPECT_EQ(c.decimals, n.decimals);
        EXPECT_EQ(c.grouped, n.grouped);
    }
    PrintedNumber untouched;
    untouched.value = -999;
    EXPECT_FALSE(ParseNumber("007", untouched));
    EXPECT_EQ(-999, untouched.value);
}

TEST(OcrBridgeSheet, ATableRowKeepsItsOwnCellsEmptyOnesIncluded)
{
    TextLine row = Line({ { "Total", 300, 400 }, { "542.85", 1400, 1520 } });
    EXPECT_EQ((std::vector<std::string>{ "Total", "542.85" }), CellsOf(row));
    row.tableRow = true;
    row.cells = { "Total", "", "", "542.85" };
    EXPECT_EQ(row.cells, CellsOf(row));
}
