// A table's grid from its words' boxes: rows, columns, cells; tables set without lines on a page.
#include "TableGrid.h"
#include <gtest/gtest.h>

using namespace ocr_bridge;

namespace {

struct At
{
    const char* text;
    int left, right;
};

// A line of words 40 px high whose top is at y.
TextLine Line(int y, const std::vector<At>& words)
{
    TextLine line;
    for (const At& a : words) {
        Word w;
        w.text = a.text;
        w.left = a.left;
        w.right = a.right;
        w.top = y;
        w.bottom = y + 40;
        line.words.push_back(w);
    }
    return line;
}

using Cells = std::vector<std::string>;

std::vector<Cells> CellsOfRows(const std::vector<TextLine>& rows)
{
    std::vector<Cells> out;
    for (const TextLine& r : rows) {
        EXPECT_TRUE(r.tableRow);
        out.push_back(CellsOf(r));
    }
    return out;
}

// A stock list: item (left aligned), code, count and price (right aligned), a gap of 24 px or more
// between columns, word spaces of 12 px.
std::vector<TextLine> StockList()
{
    return {
        Line(100, { { "Item", 300, 380 }, { "Code", 600, 690 }, { "Count", 900, 1010 }, { "Price", 1150, 1250 } }),
        Line(170, { { "Paper", 300, 400 }, { "clips", 412, 500 }, { "007", 600, 660 }, { "12", 970, 1010 }, { "1.20", 1170, 1250 } }),
        Line(240, { { "Stapler", 300, 440 }, { "014", 600, 660 }, { "3", 990, 1010 }, { "14.50", 1150, 1250 } }),
        Line(310, { { "Toner", 300, 410 }, { "089", 600, 660 }, { "1,249.90", 1080, 1250 } }),
    };
}

} // namespace

TEST(OcrBridgeTableGrid, RowsJoinLinesOfOneHeightAndLeaveOutBlankWords)
{
    // A table mode may read one row's cells as lines of their own, out of order.
    std::vector<TextLine> lines = { Line(200, { { "b2", 600, 650 } }), Line(100, { { "a2", 600, 650 } }),
                                    Line(104, { { "a1", 300, 350 }, { " ", 400, 420 } }), Line(196, { { "b1", 300, 350 } }),
                                    Line(300, { { " ", 300, 900 } }) };
    std::vector<TextLine> rows = RowsOf(lines);
    ASSERT_EQ(2u, rows.size());
    ASSERT_EQ(2u, rows[0].words.size());
    EXPECT_EQ("a1", rows[0].words[0].text);
    EXPECT_EQ("a2", rows[0].words[1].text);
    ASSERT_EQ(2u, rows[1].words.size());
    EXPECT_EQ("b1", rows[1].words[0].text);
    EXPECT_EQ("b2", rows[1].words[1].text);
}

TEST(OcrBridgeTableGrid, ColumnsFromGapsDownEveryRowOrFromRules)
{
    const std::vector<TextLine> rows = RowsOf(StockList());
    // The gaps inside "Paper clips" run down one row only; the columns' gaps down all of them.
    const std::vector<std::pair<int, int>> gaps = ColumnsOf(rows, {});
    ASSERT_EQ(4u, gaps.size());
    EXPECT_EQ(300, gaps[0].first);
    EXPECT_EQ(1251, gaps[3].second);
    // Rules inside the words' span set the columns; the box's sides outside it do not count.
    const std::vector<std::pair<int, int>> ruled = ColumnsOf(rows, { 280, 560, 1270 });
    ASSERT_EQ(2u, ruled.size());
    EXPECT_EQ(560, ruled[0].second);
    EXPECT_TRUE(ColumnsOf({}, {}).empty());
}

TEST(OcrBridgeTableGrid, EachWordInTheColumnOfItsMiddleEmptyCellsKept)
{
    // rows of cells
    const std::vector<Cells> expected = {
        { "Item", "Code", "Count", "Price" },
        { "Paper clips", "007", "12", "1.20" },
        { "Stapler", "014", "3", "14.50" },
        { "Toner", "089", "", "1,249.90" },
    };
    EXPECT_EQ(expected, CellsOfRows(TableOf(RowsOf(StockList()), {}, false)));
}

TEST(OcrBridgeTableGrid, ACaptionAcrossTheColumnsDoesNotHideThemInALongTable)
{
    std::vector<TextLine> lines = StockList();
    for (int i = 0; i < 4; ++i)
        lines.push_back(Line(380 + 70 * i, { { "Clip", 300, 380 }, { "001", 600, 660 }, { "1", 990, 1010 }, { "0.10", 1170, 1250 } }));
    lines.push_back(Line(40, { { "Stock", 300, 420 }, { "of", 432, 470 }, { "the", 482, 560 }, { "western", 572, 760 },
                               { "store", 772, 900 }, { "this", 912, 1000 }, { "spring", 1012, 1250 } }));
    const std::vector<TextLine> table = TableOf(RowsOf(lines), {}, false);
    ASSERT_EQ(9u, table.size());
    EXPECT_EQ((Cells{ "Item", "Code", "Count", "Price" }), CellsOf(table[1]));
    EXPECT_EQ((Cells{ "Clip", "001", "1", "0.10" }), CellsOf(table[8]));
}

TEST(OcrBridgeTableGrid, RunningTextIsNoTableUnlessRuled)
{
    // Two columns of running text: every row has a gap down the middle, but long cells.
    std::vector<TextLine> text;
    for (int i = 0; i < 6; ++i)
        text.push_back(Line(100 + 60 * i, { { "the", 300, 360 }, { "northern", 372, 520 }, { "depot", 532, 640 }, { "sorted", 652, 780 },
                                            { "every", 1000, 1100 }, { "parcel", 1112, 1230 }, { "that", 1242, 1320 }, { "came", 1332, 1440 } }));
    EXPECT_TRUE(TableOf(RowsOf(text), {}, false).empty());
    EXPECT_EQ(6u, TableOf(RowsOf(text), { 900 }, true).size());
    // One column, or one row of two cells, is no table.
    EXPECT_TRUE(TableOf(RowsOf({ Line(100, { { "a", 300, 340 } }), Line(160, { { "b", 300, 340 } }) }), {}, false).empty());
    EXPECT_TRUE(TableOf(RowsOf({ Line(100, { { "a", 300, 340 }, { "1", 900, 920 } }) }), {}, false).empty());
}

TEST(OcrBridgeTableGrid, TablesWithoutLinesAreRunsOfRowsOfShortCells)
{
    // A letter: a paragraph, a table of three rows, a paragraph.
    std::vector<TextLine> page = {
        Line(100, { { "thank", 300, 420 }, { "you", 432, 500 }, { "for", 512, 570 }, { "your", 582, 670 }, { "order", 682, 800 } }),
        Line(200, { { "Shelf", 300, 400 }, { "board", 412, 520 }, { "oak", 900, 960 }, { "312.00", 1400, 1520 } }),
        Line(260, { { "Side", 300, 380 }, { "panel", 392, 500 }, { "oak", 900, 960 }, { "148.60", 1400, 1520 } }),
        Line(320, { { "Total", 300, 400 }, { "542.85", 1400, 1520 } }),
        Line(420, { { "Please", 300, 420 }, { "pay", 432, 500 }, { "the", 512, 570 }, { "amount", 582, 720 } }),
    };
    std::vector<Area> areas = AlignedTables(page);
    ASSERT_EQ(1u, areas.size());
    EXPECT_EQ(300, areas[0].left);
    EXPECT_EQ(200, areas[0].top);
    EXPECT_EQ(1520, areas[0].right);
    EXPECT_EQ(360, areas[0].bottom);

    // Two rows are not enough; nor are two columns of running text; a blank line's gap ends a run.
    EXPECT_TRUE(AlignedTables({ page[1], page[2] }).empty());
    std::vector<TextLine> columns;
    for (int i = 0; i < 5; ++i)
        columns.push_back(Line(100 + 60 * i, { { "the", 300, 360 }, { "northern", 372, 520 }, { "depot", 532, 640 }, { "sorted", 652, 780 },
                                               { "all", 792, 850 }, { "returns", 862, 990 }, { "every", 1200, 1300 },
                                               { "parcel", 1312, 1430 }, { "that", 1442, 1520 }, { "came", 1532, 1640 } }));
    EXPECT_TRUE(AlignedTables(columns).empty());
    std::vector<TextLine> apart = { page[1], page[2] };
    apart.push_back(Line(600, { { "Total", 300, 400 }, { "542.85", 1400, 1520 } }));
    EXPECT_TRUE(AlignedTables(apart).empty());
}

TEST(OcrBridgeTableGrid, AReceiptsPricesAreOneColumn)
{
    // 80 mm at 203 dpi: items on the left, prices at the right edge.
    std::vector<TextLine> receipt;
    const char* items[] = { "Milk", "Bread", "Apples", "Butter" };
    const char* prices[] = { "1.45", "2.80", "3.19", "12.35" };
    for (int i = 0; i < 4; ++i)
        receipt.push_back(Line(200 + 50 * i, { { items[i], 30, 150 }, { prices[i], i == 3 ? 540 : 560, 625 } }));
    const std::vector<Area> areas = AlignedTables(receipt);
    ASSERT_EQ(1u, areas.size());
    const std::vector<TextLine> table = TableOf(RowsOf(receipt), {}, false);
    ASSERT_EQ(4u, table.size());
    EXPECT_EQ((Cells{ "Butter", "12.35" }), CellsOf(table[3]));
}

TEST(OcrBridgeTableGrid, ACellThatWrapsStaysInItsRowWhenRulesPartTheRows)
{
    // Rows 70 px apart, each between two rules; the second row's first cell on two lines.
    const std::vector<TextLine> rows = RowsOf({
        Line(100, { { "Stapler", 300, 440 }, { "3", 990, 1010 } }),
        Line(170, { { "Printer", 300, 440 }, { "toner,", 452, 560 }, { "2", 990, 1010 } }),
        Line(215, { { "black", 300, 400 } }),
        Line(290, { { "Lamp", 300, 400 }, { "1", 990, 1010 } }),
    });
    ASSERT_EQ(4u, rows.size());
    const std::vector<int> grid = { 90, 160, 280, 350 };
    const std::vector<TextLine> joined = JoinRowsBetweenRules(rows, grid);
    ASSERT_EQ(3u, joined.size());
    EXPECT_EQ((Cells{ "Printer toner, black", "2" }), CellsOf(TableOf(joined, { 300, 900, 1100 }, true)[1]));
    // Rules above and below the header only: the rows under it are rows of their own.
    EXPECT_EQ(4u, JoinRowsBetweenRules(rows, { 90, 160, 350 }).size());
    EXPECT_EQ(4u, JoinRowsBetweenRules(rows, {}).size());
}

TEST(OcrBridgeTableGrid, TablesOneAboveTheOtherAreGroupsOfTheirOwn)
{
    // Rows 40 px high: 80 px of space (two rows' worth) still joins, more parts.
    const std::vector<TextLine> rows = RowsOf({
        Line(100, { { "Day", 300, 380 }, { "Opens", 1200, 1300 } }),
        Line(160, { { "Monday", 300, 440 }, { "9.30", 1220, 1300 } }),
        Line(280, { { "Tickets", 300, 440 } }),
        Line(401, { { "Adult", 300, 400 }, { "18+", 700, 760 }, { "12.50", 1200, 1300 } }),
    });
    const std::vector<std::vector<TextLine>> groups = RowGroups(rows);
    ASSERT_EQ(2u, groups.size());
    EXPECT_EQ(3u, groups[0].size());
    EXPECT_EQ(1u, groups[1].size());
    EXPECT_TRUE(RowGroups({}).empty());
}

TEST(OcrBridgeTableGrid, AWordManyLinesHighJoinsTheRowAtItsMiddleOnly)
{
    // The layout may read a column of digits as one tall word across the rows.
    std::vector<TextLine> lines;
    for (int i = 0; i < 4; ++i) lines.push_back(Line(100 + 50 * i, { { "item", 30, 150 }, { ".45", 590, 625 } }));
    TextLine column;
    Word tall;
    tall.text = "2832";
    tall.left = 565;
    tall.right = 590;
    tall.top = 100;
    tall.bottom = 290;
    column.words.push_back(tall);
    lines.push_back(column);
    const std::vector<TextLine> rows = RowsOf(lines);
    ASSERT_EQ(4u, rows.size());
    EXPECT_EQ(3u, rows[1].words.size()) << "the row at the tall word's middle";
    EXPECT_EQ(1u, AlignedTables(lines).size());
}
