#include "TableLines.h"
#include "PageImage.h"
#include <leptonica/allheaders.h>
#include <algorithm>
#include <cstdlib>

namespace ocr_bridge {

namespace {

struct BoxaOwner
{
    explicit BoxaOwner(Boxa* b) : boxa(b) {}
    ~BoxaOwner() { boxaDestroy(&boxa); }
    BoxaOwner(const BoxaOwner&) = delete;
    BoxaOwner& operator=(const BoxaOwner&) = delete;
    Boxa* boxa;
};

std::vector<Area> Boxes(Pix* mask)
{
    std::vector<Area> areas;
    BoxaOwner boxes(pixConnCompBB(mask, 8));
    if (!boxes.boxa) return areas;
    for (int i = 0; i < boxaGetCount(boxes.boxa); ++i) {
        int x = 0, y = 0, w = 0, h = 0;
        if (boxaGetBoxGeometry(boxes.boxa, i, &x, &y, &w, &h) == 0) areas.push_back(Area{ x, y, x + w, y + h });
    }
    return areas;
}

bool Inside(const Area& a, const Area& outer, int slack)
{
    return a.left >= outer.left - slack && a.right <= outer.right + slack && a.top >= outer.top - slack &&
           a.bottom <= outer.bottom + slack;
}

} // namespace

std::vector<RuledTable> FindRuledTables(Pix* page, Pix** withoutRules)
{
    std::vector<RuledTable> tables;
    *withoutRules = nullptr;
    if (!page) return tables;
    PixOwner grey(pixConvertTo8(page, 0));
    if (!grey.pix) return tables;
    // Even light first, so that a photographed page's shadow does not read as ink. Each copy goes
    // as soon as the next is made: a worker holds a few bytes per pixel of its page, no more.
    PixOwner ink(nullptr);
    {
        PixOwner even(pixBackgroundNormSimple(grey.pix, nullptr, nullptr));
        ink.pix = pixThresholdToBinary(even.pix ? even.pix : grey.pix, 130);
    }
    if (!ink.pix) return tables;

    int resolution = pixGetXRes(page);
    if (resolution < 100 || resolution > 1200) resolution = 300;
    // A rule is at least half an inch long (no letter is), a column's rule at least 0.3 inch high
    // (a few rows), and thin: thicker ink is a bar or a big letter.
    const int minLength = resolution / 2, minHeight = resolution * 3 / 10, maxThickness = resolution / 20;
    // Widened across their length first: a rule a little out of straight still has long runs.
    PixOwner horizontal(nullptr), vertical(nullptr);
    {
        PixOwner wide(pixDilateBrick(nullptr, ink.pix, 1, 3));
        if (wide.pix) horizontal.pix = pixOpenBrick(nullptr, wide.pix, minLength, 1);
    }
    {
        PixOwner wide(pixDilateBrick(nullptr, ink.pix, 3, 1));
        if (wide.pix) vertical.pix = pixOpenBrick(nullptr, wide.pix, 1, minHeight);
    }
    pixDestroy(&ink.pix);
    if (!horizontal.pix || !vertical.pix) return tables;

    std::vector<Area> hRules, vRules;
    // A rule a degree or two out of straight (a photographed page) has a taller box.
    for (const Area& a : Boxes(horizontal.pix))
        if (a.bottom - a.top <= maxThickness + (a.right - a.left) / 30) hRules.push_back(a);
    for (const Area& a : Boxes(vertical.pix))
        if (a.right - a.left <= maxThickness + (a.bottom - a.top) / 30) vRules.push_back(a);
    if (hRules.empty() && vRules.empty()) return tables;

    // Every rule goes from the copy that is read again, whether or not it belongs to a table.
    PixOwner rules(pixOr(nullptr, horizontal.pix, vertical.pix));
    if (rules.pix) {
        PixOwner wider(pixDilateBrick(nullptr, rules.pix, 5, 5));
        // The grey copy becomes the page without rules.
        if (wider.pix && pixSetMasked(grey.pix, wider.pix, 255) == 0) {
            pixCopyResolution(grey.pix, page);
            *withoutRules = grey.pix;
            grey.pix = nullptr;
        }
    }

    // Boxes and grids: rules that meet (nearly: a corner may be a pixel or two short).
    const int slack = std::max(4, resolution / 50);
    std::vector<bool> used(hRules.size(), false);
    if (rules.pix) {
        PixOwner joined(pixDilateBrick(nullptr, rules.pix, 2 * slack + 1, 2 * slack + 1));
        if (joined.pix)
            for (const Area& a : Boxes(joined.pix)) {
                if (a.right - a.left < minLength || a.bottom - a.top < minHeight) continue;
                RuledTable t;
                t.area = a;
                size_t hs = 0;
                std::vector<size_t> inH;
                for (size_t i = 0; i < hRules.size(); ++i)
                    if (Inside(hRules[i], a, slack)) {
                        ++hs;
                        inH.push_back(i);
                        t.ruleYs.push_back((hRules[i].top + hRules[i].bottom) / 2);
                    }
                for (const Area& v : vRules)
                    if (Inside(v, a, slack)) {
                        const int x = (v.left + v.right) / 2;
                        t.ruleXs.push_back(x);
                        if (x > a.left + 4 * slack && x < a.right - 4 * slack) t.grid = true;
                    }
                if (hs < 2 || t.ruleXs.size() < 2) continue;
                for (size_t i : inH) used[i] = true;
                // The dilation widened the box by the slack on every side.
                t.area = Area{ a.left + slack, a.top + slack, a.right - slack, a.bottom - slack };
                tables.push_back(t);
            }
    }

    // Horizontal rules alone: two or more of one length, one under the other.
    std::vector<Area> loose;
    for (size_t i = 0; i < hRules.size(); ++i)
        if (!used[i]) loose.push_back(hRules[i]);
    std::sort(loose.begin(), loose.end(), [](const Area& a, const Area& b) { return a.top < b.top; });
    std::vector<bool> taken(loose.size(), false);
    for (size_t i = 0; i < loose.size(); ++i) {
        if (taken[i]) continue;
        const int tolerance = std::max(resolution / 10, (loose[i].right - loose[i].left) / 20);
        Area a = loose[i];
        size_t count = 1;
        std::vector<int> ys = { (a.top + a.bottom) / 2 };
        for (size_t j = i + 1; j < loose.size(); ++j) {
            if (taken[j] || std::abs(loose[j].left - loose[i].left) > tolerance ||
                std::abs(loose[j].right - loose[i].right) > tolerance)
                continue;
            taken[j] = true;
            ++count;
            ys.push_back((loose[j].top + loose[j].bottom) / 2);
            a.left = std::min(a.left, loose[j].left);
            a.right = std::max(a.right, loose[j].right);
            a.bottom = std::max(a.bottom, loose[j].bottom);
        }
        if (count < 2) continue;
        RuledTable t;
        t.area = a;
        t.ruleYs = ys;
        tables.push_back(t);
    }
    return tables;
}

} // namespace ocr_bridge
