// Text lines laid out as spreadsheet rows: the cells of a line are its runs of words between wide
// gaps, and a cell that reads as a number is stored as one.
#pragma once
#include <string>
#include <vector>

namespace ocr_bridge {

struct Word
{
    std::string text; // UTF-8
    int left = 0, top = 0, right = 0, bottom = 0;
};

struct TextLine
{
    std::vector<Word> words; // left to right
    // A row of a table found on the page: its cells by column, empty ones included, instead of
    // cells split at the words' gaps.
    bool tableRow = false;
    std::vector<std::string> cells;
    std::vector<Word> cellBoxes; // per cell, the box around its words (no text; empty cells 0)
};

// A gap between two words wider than this many times the line's height starts a new cell: word
// spaces stay well below one line height, table columns lie farther apart.
const double kCellGapLineHeights = 1.5;

// The texts of the line's cells, words within a cell joined by one space.
std::vector<std::string> SplitCells(const TextLine& line);
// A table row's own cells, or else the cells split at wide gaps.
std::vector<std::string> CellsOf(const TextLine& line);

// A number as people write it in a table: an optional sign, digits with optional group separators
// and an optional decimal part. "1,234.5" and "1.234,5" both work (the last separator is the
// decimal one when both occur); a lone separator followed by exactly three digits is a group
// separator ("1,234" is 1234); "12,5" is 12.5. Leading zeros ("007"), currency, units, percent
// signs and anything else leave the text a text.
bool ParseNumber(const std::string& text, double& value);

// The same, with how it was printed: the digits after the decimal separator (a sheet shows "1.20"
// as 1.2 unless its format keeps two) and whether it had group separators.
struct PrintedNumber
{
    double value = 0;
    int decimals = 0;
    bool grouped = false;
};
bool ParseNumber(const std::string& text, PrintedNumber& number);

} // namespace ocr_bridge
