#include "SheetLayout.h"
#include <algorithm>
#include <cstdlib>

namespace ocr_bridge {

std::vector<std::string> SplitCells(const TextLine& line)
{
    std::vector<std::string> cells;
    if (line.words.empty()) return cells;
    int top = line.words.front().top, bottom = line.words.front().bottom;
    for (const Word& w : line.words) {
        top = std::min(top, w.top);
        bottom = std::max(bottom, w.bottom);
    }
    const double wideGap = kCellGapLineHeights * std::max(1, bottom - top);
    std::string cell;
    int previousRight = 0;
    for (size_t i = 0; i < line.words.size(); ++i) {
        const Word& w = line.words[i];
        if (i > 0 && w.left - previousRight > wideGap) {
            cells.push_back(cell);
            cell.clear();
        }
        if (!cell.empty() && !w.text.empty()) cell += ' ';
        cell += w.text;
        previousRight = std::max(previousRight, w.right);
    }
    cells.push_back(cell);
    return cells;
}

std::vector<std::string> CellsOf(const TextLine& line)
{
    return line.tableRow ? line.cells : SplitCells(line);
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Groups of exactly three digits after the first group of one to three; separators already known.
bool ValidGroups(const std::string& integer, char separator)
{
    size_t first = integer.find(separator);
    if (first == std::string::npos) return true;
    if (first == 0 || first > 3) return false;
    size_t pos = first;
    while (pos != std::string::npos) {
        size_t next = integer.find(separator, pos + 1);
        size_t length = (next == std::string::npos ? integer.size() : next) - pos - 1;
        if (length != 3) return false;
        pos = next;
    }
    return true;
}

} // namespace

bool ParseNumber(const std::string& input, double& value)
{
    PrintedNumber number;
    if (!ParseNumber(input, number)) return false;
    value = number.value;
    return true;
}

bool ParseNumber(const std::string& input, PrintedNumber& number)
{
    std::string text = input;
    bool negative = false;
    // U+2212 MINUS SIGN, which recognition sometimes gives for a hyphen before digits.
    if (text.compare(0, 3, "\xE2\x88\x92") == 0) {
        negative = true;
        text.erase(0, 3);
    } else if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.erase(0, 1);
    }
    if (text.empty() || !IsDigit(text[0]) || !IsDigit(text.back())) return false;
    for (char c : text)
        if (!IsDigit(c) && c != '.' && c != ',') return false;

    size_t lastDot = text.rfind('.'), lastComma = text.rfind(',');
    size_t dots = static_cast<size_t>(std::count(text.begin(), text.end(), '.'));
    size_t commas = static_cast<size_t>(std::count(text.begin(), text.end(), ','));
    char decimal = 0, group = 0;
    if (dots && commas) {
        decimal = lastDot > lastComma ? '.' : ',';
        group = decimal == '.' ? ',' : '.';
        if ((decimal == '.' ? dots : commas) != 1) return false;
    } else if (dots || commas) {
        char sep = dots ? '.' : ',';
        size_t count = dots ? dots : commas;
        size_t last = dots ? lastDot : lastComma;
        bool threeAfter = text.size() - last - 1 == 3;
        if (count > 1 || (threeAfter && sep == ',')) group = sep;
        else decimal = sep;
        // "1.234" reads as a decimal fraction; "1,234" as a thousand and more.
        if (count > 1 && !threeAfter) return false;
    }
    std::string integer = decimal ? text.substr(0, text.rfind(decimal)) : text;
    std::string fraction = decimal ? text.substr(text.rfind(decimal) + 1) : std::string();
    if (integer.empty() || (decimal && fraction.empty())) return false;
    if (group && !ValidGroups(integer, group)) return false;
    if (!group && integer.find_first_of(".,") != std::string::npos) return false;
    // Leading zeros mark codes (postal codes, article numbers), which must keep them.
    if (integer.size() > 1 && integer[0] == '0') return false;

    std::string plain;
    for (char c : integer)
        if (IsDigit(c)) plain += c;
    if (decimal) plain += "." + fraction;
    // Beyond 15 significant digits a double would change the number.
    size_t digits = plain.size() - (decimal ? 1 : 0);
    if (digits > 15) return false;
    number.value = std::strtod(plain.c_str(), nullptr);
    if (negative) number.value = -number.value;
    number.decimals = static_cast<int>(fraction.size());
    number.grouped = group != 0;
    return true;
}

} // namespace ocr_bridge
