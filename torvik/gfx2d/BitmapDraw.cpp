// Drawing on the locked surface: spans, lines, rectangle outlines and filled rectangles. The
// results follow the stored clip rectangle; the pixels touched are also kept inside the
// surface, whatever the clip rectangle holds.
#include "gfx2d/Bitmap.h"

#include "gfx2d/LineClip.h"
#include "gfx2d/Spans.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

int Bitmap::hLine(int y, int x1, int x2, unsigned short colour)
{
    if (!locked)
        return TORVIK_NOT_LOCKED;
    if (isEmpty(clip))
        return TORVIK_CLIPPED_AWAY;
    if (x1 > x2)
        std::swap(x1, x2);
    if (y < clip.top || y > clip.bottom)
        return TORVIK_OUTSIDE_CLIP;
    const Rect inside = surfaceClip();
    if (y < inside.top || y > inside.bottom)
        return 0;
    int xa = std::max(x1, inside.left), xb = std::min(x2, inside.right);
    if (xa > xb)
        return 0;
    fillSpan(rowAt(y) + xa, xb - xa + 1, colour);
    return 0;
}

int Bitmap::vLine(int x, int y1, int y2, unsigned short colour)
{
    if (!locked)
        return TORVIK_NOT_LOCKED;
    if (isEmpty(clip))
        return TORVIK_CLIPPED_AWAY;
    if (x < clip.left || x > clip.right)
        return TORVIK_OUTSIDE_CLIP;
    const Rect inside = surfaceClip();
    if (x < inside.left || x > inside.right)
        return 0;
    int ya = std::max(std::min(y1, y2), inside.top), yb = std::min(std::max(y1, y2), inside.bottom);
    for (int y = ya; y <= yb; ++y)
        rowAt(y)[x] = colour;
    return 0;
}

int Bitmap::line(int x1, int y1, int x2, int y2, unsigned short colour)
{
    if (y1 == y2)
        return hLine(y1, x1, x2, colour);
    if (x1 == x2)
        return vLine(x1, y1, y2, colour);
    if (!locked)
        return TORVIK_NOT_LOCKED;
    if (isEmpty(clip))
        return TORVIK_CLIPPED_AWAY;
    const Rect inside = surfaceClip();
    if (isEmpty(inside) || !clipLine(x1, y1, x2, y2, inside))
        return 0;

    // Bresenham; a tie (e = 0) never steps the minor axis. Clipped end points keep the
    // coordinates small, so the doubled differences fit. Rows are a pitch apart (the row table
    // holds the same addresses), so a step in y is a step of the pointer.
    const int dx = std::abs(x2 - x1), sx = x2 >= x1 ? 1 : -1;
    const int dy = std::abs(y2 - y1);
    const ptrdiff_t rowStep = (y2 >= y1 ? 1 : -1) * ptrdiff_t(lockedPitch);
    auto* p = reinterpret_cast<unsigned char*>(rowAt(y1) + x1);
    const ptrdiff_t colStep = sx * ptrdiff_t(sizeof(unsigned short));
    auto plot = [&] { *reinterpret_cast<unsigned short*>(p) = colour; };
    if (dx >= dy) {
        int e = 2 * dy - dx;
        for (int i = 0; i < dx; ++i) {
            plot();
            p += colStep;
            if (e >= 1) {
                e += 2 * (dy - dx);
                p += rowStep;
            } else {
                e += 2 * dy;
            }
        }
    } else {
        int e = 2 * dx - dy;
        for (int i = 0; i < dy; ++i) {
            plot();
            p += rowStep;
            if (e > 0)
                p += colStep;
            e += e < 1 ? 2 * dx : 2 * (dx - dy);
        }
    }
    plot();
    return 0;
}

int Bitmap::rectangle(int x1, int y1, int x2, int y2, unsigned short colour)
{
    if (!locked)
        return TORVIK_NOT_LOCKED;
    hLine(y1, x1, x2, colour);
    hLine(y2, x1, x2, colour);
    vLine(x1, y1, y2, colour);
    vLine(x2, y1, y2, colour);
    return 0;
}

int Bitmap::fillRect(int x1, int y1, int x2, int y2, unsigned short colour)
{
    if (!locked)
        return TORVIK_NOT_LOCKED;
    // One span per row, as hLine would draw it: rows outside the clip are skipped.
    if (isEmpty(clip))
        return 0;
    const Rect inside = surfaceClip();
    int ya = std::max({std::min(y1, y2), clip.top, inside.top});
    int yb = std::min({std::max(y1, y2), clip.bottom, inside.bottom});
    int xa = std::max(std::min(x1, x2), inside.left), xb = std::min(std::max(x1, x2), inside.right);
    if (ya > yb || xa > xb)
        return 0;
    // Rows are a pitch apart (the row table holds the same addresses): one call fills them all.
    fillRows(rowAt(ya) + xa, lockedPitch, yb - ya + 1, xb - xa + 1, colour);
    return 0;
}
