// Tables drawn with lines, found with Leptonica's morphology: rules are long thin runs of ink
// that an opening with a long horizontal or vertical line keeps while it wipes out letters.
#pragma once
#include "TableGrid.h"
#include <vector>

struct Pix;

namespace ocr_bridge {

struct RuledTable
{
    Area area;               // inside the outermost rules
    std::vector<int> ruleXs; // the vertical rules' middles
    std::vector<int> ruleYs; // the horizontal rules' middles
    bool grid = false;       // vertical rules inside the table, between its columns
};

// The ruled tables of the page: a box or a grid (horizontal and vertical rules that meet), or
// horizontal rules of one length above and below rows. withoutRules gets a grey copy of the page
// with every rule painted white, which reads better than the page itself, or null on no rules.
std::vector<RuledTable> FindRuledTables(Pix* page, Pix** withoutRules);

} // namespace ocr_bridge
