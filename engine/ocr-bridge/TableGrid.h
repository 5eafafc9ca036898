// The grid of a table from its words' boxes: its rows, its columns (at ruled lines or at the white
// space that runs down every row) and the cells where they meet; and tables set without lines,
// found on a page as runs of rows of short cells.
#pragma once
#include "SheetLayout.h"
#include <vector>

namespace ocr_bridge {

struct Area
{
    int left = 0, top = 0, right = 0, bottom = 0;
    bool Holds(const Word& w) const
    {
        const int x = (w.left + w.right) / 2, y = (w.top + w.bottom) / 2;
        return x >= left && x < right && y >= top && y < bottom;
    }
};

// A word that is only white space: what the recogniser reads in a rule.
bool IsBlank(const std::string& text);

// A gap that runs down the rows must be at least this many times the rows' median height wide: a
// word space is about a third of it, table columns lie farther apart.
const double kGutterLineHeights = 0.6;

// The words of lines as rows: lines that share most of their height are one row (a table mode
// may read a row's cells as lines of their own), rows top to bottom, words left to right; words
// without text are left out.
std::vector<TextLine> RowsOf(const std::vector<TextLine>& lines);

// The rows in groups parted by a blank line's worth of space or more: tables one above the other
// that the layout took for one block, each with columns of its own.
std::vector<std::vector<TextLine>> RowGroups(const std::vector<TextLine>& rows);

// Rows between the same two horizontal rules as one row, a cell's lines one after the other, when
// rules part most rows from the next (a grid whose cells wrap); rules above and below a header
// only leave the rows alone.
std::vector<TextLine> JoinRowsBetweenRules(const std::vector<TextLine>& rows, const std::vector<int>& ruleYs);

// The x ranges [left, right) of the table's columns: between the vertical rules at ruleXs when
// any lies inside the words' span, else between the gaps that no row's word covers (a row that
// crosses every gap, as a caption does, is not counted when there are enough other rows).
std::vector<std::pair<int, int>> ColumnsOf(const std::vector<TextLine>& rows, const std::vector<int>& ruleXs);

// The rows as table rows, one cell per column (a word goes to the column that holds its middle);
// empty when the words do not form a table: fewer than two columns, or fewer than two rows with
// two filled cells, or (unless ruled) cells that read like running text, of many words.
std::vector<TextLine> TableOf(const std::vector<TextLine>& rows, const std::vector<int>& ruleXs, bool ruled);

// Areas of a page's lines where a table is set without lines: at least three consecutive rows of
// two or more short cells apart by wide gaps, whose gaps line up. Two columns of running text have
// long lines, and stay text.
std::vector<Area> AlignedTables(const std::vector<TextLine>& lines);

} // namespace ocr_bridge
