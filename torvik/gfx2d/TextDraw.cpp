// Drawing text with a bitmap font: the background box, then each glyph copied from the
// recoloured glyph bitmap with its colour key, left to right, one pixel apart.
#include "gfx2d/BitmapFont.h"

#include "gfx2d/TextMetrics.h"

#include <algorithm>
#include <climits>

namespace {

// The largest x a pen may reach: text never wraps around the coordinate range.
constexpr long long penLimit = INT_MAX;

}  // namespace

void BitmapFont::fillBox(Drawable* target, int x, int y, int width)
{
    if (width <= 0 || textHeight == 0 || target->lock(1, 1) != 0)
        return;
    // Rows outside the clip rectangle are refused by hLine anyway; skipping them keeps a box
    // far off the surface from costing a call per row.
    int top, bottom, unused;
    target->getClipRect(&unused, &top, &unused, &bottom);
    const long long first = std::max<long long>(y, top);
    const long long last = std::min<long long>(static_cast<long long>(y) + textHeight - 1, bottom);
    const int right = int(std::min<long long>(static_cast<long long>(x) + width - 1, penLimit));
    for (long long row = first; row <= last; ++row)
        target->hLine(int(row), x, right, background);
    target->unlock();
}

int BitmapFont::drawText(Drawable* target, const char* text, int x, int y, int noBackground)
{
    if (!target || !text)
        return 0;
    if (noBackground == 0 && background != 0)
        fillBox(target, x, y, measureText(glyphs, text, -1));

    // Where the target may be drawn on: a glyph wholly inside goes straight to the fast copy,
    // as the clipped copy would pass it on unchanged.
    Rect inside;
    target->getClipRect(&inside.left, &inside.top, &inside.right, &inside.bottom);
    inside.left = std::max(inside.left, 0);
    inside.top = std::max(inside.top, 0);
    inside.right = std::min(inside.right, target->getWidth() - 1);
    inside.bottom = std::min(inside.bottom, target->getHeight() - 1);
    long long pen = x;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c && pen <= penLimit; ++c) {
        const Glyph& g = glyphs[*c];
        if (!hasGlyph(g))
            continue;
        // Only the inked part of the cell is copied: the rest is the colour key. It lies in the
        // bitmap even where a cell reaches past its edge (a row wider than the first, or a
        // damaged file), since a copy from outside a surface would be refused whole.
        const InkBox& box = ink[*c];
        const long long left = pen + (box.left - g.x), top = static_cast<long long>(y) + (box.top - g.y);
        const long long right = left + (box.right - box.left), bottom = top + (box.bottom - box.top);
        if (box.left <= box.right && right <= INT_MAX && bottom <= INT_MAX) {
            if (left >= inside.left && right <= inside.right && top >= inside.top && bottom <= inside.bottom)
                target->blitRaw(
                    colored, int(left), int(top), box.left, box.top, box.right + 1, box.bottom + 1, -1);
            else
                target->blit(colored, int(left), int(top), box.left, box.top, box.right, box.bottom, -1);
        }
        pen += g.width + 1;
    }
    return int(std::min(std::min(pen, penLimit) - x, penLimit));
}

int BitmapFont::drawText(Drawable* target, const char* text, const Vector2D* position, int noBackground)
{
    if (!position)
        return 0;
    return drawText(target, text, position->x, position->y, noBackground);
}

int BitmapFont::drawTextInColor(
    Drawable* target, const char* text, unsigned colour, int x, int y, int noBackground)
{
    unsigned short pixel = static_cast<unsigned short>(colour);
    // 0 is the transparent key of the glyphs: text in it would not show at all.
    if (pixel == 0)
        pixel = ::getColor(8, 8, 8);
    setColor(pixel);
    return drawText(target, text, x, y, noBackground);
}

int BitmapFont::getTextWidth(const char* text, int maxChars) { return measureText(glyphs, text, maxChars); }

int BitmapFont::fitText(const char* text, int maxWidth) { return fitGlyphs(glyphs, text, maxWidth); }
