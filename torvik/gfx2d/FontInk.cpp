// Finding each glyph's ink in the mask, once, when a font is built.
#include "gfx2d/FontInk.h"

#include <algorithm>

namespace {

// Works in two passes: findInk cuts each cell to the mask's size, then locks the mask and shrinks
// each non-empty cell to its nonzero pixels. The scan does no bounds test of its own, so it relies
// on the cutting having come first.
constexpr InkBox noInk{0, 0, -1, -1};

// The glyph's cell cut to a bitmap of w x h.
InkBox cellOf(const Glyph& g, int w, int h)
{
    if (!hasGlyph(g))
        return noInk;
    // Right and bottom are inclusive: x = 10 and width = 8 in a mask 15 wide give min(18, 15) - 1
    // = 14. A zero width gives right = left - 1, which becomes noInk.
    InkBox box{g.x, std::max<int>(g.y, 0), std::min<int>(g.x + g.width, w) - 1,
        std::min<int>(g.y + g.height, h) - 1};
    return box.left <= box.right && box.top <= box.bottom ? box : noInk;
}

InkBox inkIn(Drawable* mask, const InkBox& cell)
{
    // Starts inside out so that the first ink pixel sets all four sides; if none is found, left
    // stays above right.
    InkBox ink{cell.right + 1, cell.bottom + 1, cell.left - 1, cell.top - 1};
    for (int y = cell.top; y <= cell.bottom; ++y) {
        const unsigned short* row = mask->getRow(y);
        for (int x = cell.left; x <= cell.right; ++x) {
            if (row[x] == 0)
                continue;
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, y);
            ink.bottom = std::max(ink.bottom, y);
        }
    }
    return ink.left <= ink.right ? ink : noInk;
}

}  // namespace

InkTable findInk(Drawable* mask, const GlyphTable& glyphs)
{
    InkTable ink;
    const int w = mask->getWidth(), h = mask->getHeight();
    for (size_t c = 0; c < glyphs.size(); ++c)
        ink[c] = cellOf(glyphs[c], w, h);
    if (mask->lock(1, 0) != 0)
        return ink;
    for (InkBox& box : ink)
        if (box.left <= box.right)
            box = inkIn(mask, box);
    mask->unlock();
    return ink;
}
