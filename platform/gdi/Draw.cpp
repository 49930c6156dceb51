// GDI drawing: pixels, lines with the current pen (the end point is not drawn), ellipses,
// rectangle fills and copies between device contexts.
#include "gdi/Objects.h"
#include "gdi/Raster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

using namespace platform::gdi;

namespace {

// A pen of width w covers the square of w pixels around each point of the line.
void stamp(const Canvas& canvas, int x, int y, int width, uint32_t pixel)
{
    // A width of 1 or less takes the single-pixel path. Wider pens go through fill, which clips
    // the square to the target.
    if (width <= 1) {
        canvas.plot(x, y, pixel);
        return;
    }
    // An odd width centres on the point and an even one leans left and up: width 3 covers offsets
    // -1 to 1, width 4 covers -2 to 1.
    int from = -(width / 2);
    canvas.fill(x + from, y + from, x + from + width, y + from + width, pixel);
}

}  // namespace

// Returns the colour as the surface holds it, read back from the converted pixel. A 16-bit surface
// has fewer bits per channel, so the result can differ from the colour passed in.
COLORREF SetPixel(HDC handle, int x, int y, COLORREF color)
{
    DeviceContext* dc = context(handle);
    if (!dc)
        return CLR_INVALID;
    Canvas canvas(dc->target);
    // load and store compute an address without checking it, so the bounds test has to come first
    // here and in GetPixel.
    if (!canvas.contains(x, y))
        return CLR_INVALID;
    uint32_t pixel = canvas.pixelOf(color);
    canvas.store(x, y, pixel);
    return canvas.colorOf(pixel);
}

COLORREF GetPixel(HDC handle, int x, int y)
{
    DeviceContext* dc = context(handle);
    if (!dc)
        return CLR_INVALID;
    Canvas canvas(dc->target);
    if (!canvas.contains(x, y))
        return CLR_INVALID;
    return canvas.colorOf(canvas.load(x, y));
}

// Sets the point the next LineTo starts from. The position isn't clipped, so it may lie outside
// the target, and previous may be null when the old one isn't wanted.
BOOL MoveToEx(HDC handle, int x, int y, POINT* previous)
{
    DeviceContext* dc = context(handle);
    if (!dc)
        return FALSE;
    if (previous)
        *previous = dc->position;
    dc->position = POINT{x, y};
    return TRUE;
}

// Bresenham's line with one error term for all directions. The loop stops on reaching the end
// point without stamping it, so joined LineTo calls don't draw the shared point twice, and a line
// of zero length draws nothing.
BOOL LineTo(HDC handle, int x, int y)
{
    DeviceContext* dc = context(handle);
    if (!dc)
        return FALSE;
    Pen* pen = dc->pen;
    // The start must be read before the position is overwritten. The move comes ahead of the pen
    // test, so a missing or PS_NULL pen still advances the position.
    int x0 = dc->position.x, y0 = dc->position.y;
    dc->position = POINT{x, y};
    if (!pen || pen->style == PS_NULL)
        return TRUE;
    Canvas canvas(dc->target);
    uint32_t pixel = canvas.pixelOf(pen->color);
    // dy is kept negative so that error can weigh both axes. From (0,0) to (3,1), dx is 3, dy is
    // -1 and error starts at 2; the loop stamps (0,0), (1,0) and (2,1), then stops at (3,1).
    int dx = std::abs(x - x0), dy = -std::abs(y - y0);
    int sx = x0 < x ? 1 : -1, sy = y0 < y ? 1 : -1;
    int error = dx + dy;
    while (x0 != x || y0 != y) {
        stamp(canvas, x0, y0, pen->width, pixel);
        // Both tests must use the value from before either step; one pass may move x, y or both,
        // which gives the diagonal step.
        int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x0 += sx;
        }
        if (twice <= dx) {
            error += dx;
            y0 += sy;
        }
    }
    return TRUE;
}

// Tests the centre of each pixel in the clipped box against an outer ellipse and one smaller by
// the pen width: between the two goes the pen, inside the inner one the brush. The right and
// bottom edges are exclusive, and an empty box succeeds without drawing.
BOOL Ellipse(HDC handle, int left, int top, int right, int bottom)
{
    DeviceContext* dc = context(handle);
    if (!dc)
        return FALSE;
    if (right < left)
        std::swap(left, right);
    if (bottom < top)
        std::swap(top, bottom);
    if (right - left < 1 || bottom - top < 1)
        return TRUE;
    Canvas canvas(dc->target);
    bool outline = dc->pen && dc->pen->style != PS_NULL;
    bool filled = dc->brush && !dc->brush->hollow;
    uint32_t penPixel = outline ? canvas.pixelOf(dc->pen->color) : 0;
    uint32_t brushPixel = filled ? canvas.pixelOf(dc->brush->color) : 0;
    // For the box 0,0,4,4 the centre is 2 and the radius 2. Pixel (0,0) has its centre at
    // -1.5,-1.5, giving 1.125, so it is outside; pixel (1,0) gives 0.625 and is inside. With a pen
    // of width 1 the inner radius is 1, so (1,0) is outline and (1,1), at 0.5, is brush.
    double cx = (left + right) / 2.0, cy = (top + bottom) / 2.0;
    double rx = (right - left) / 2.0, ry = (bottom - top) / 2.0;
    double w = outline ? dc->pen->width : 0;
    double irx = rx - w, iry = ry - w;
    // The radius tests also guard the division. A pen as wide as the radius makes the inner radius
    // zero or negative, so nothing counts as interior and the whole shape takes the pen colour.
    auto within = [](double px, double py, double ax, double ay) {
        return ax > 0 && ay > 0 && (px * px) / (ax * ax) + (py * py) / (ay * ay) <= 1.0;
    };
    for (int y = std::max(top, 0); y < std::min(bottom, dc->target.height); ++y) {
        for (int x = std::max(left, 0); x < std::min(right, dc->target.width); ++x) {
            double px = x + 0.5 - cx, py = y + 0.5 - cy;
            if (!within(px, py, rx, ry))
                continue;
            if (within(px, py, irx, iry)) {
                if (filled)
                    canvas.store(x, y, brushPixel);
            } else if (outline) {
                canvas.store(x, y, penPixel);
            } else if (filled) {
                canvas.store(x, y, brushPixel);
            }
        }
    }
    return TRUE;
}

// The right and bottom edges are exclusive, and a rectangle with its edges reversed fills nothing.
// A hollow brush counts as success but leaves the pixels alone.
int FillRect(HDC handle, const RECT* rect, HBRUSH brushHandle)
{
    DeviceContext* dc = context(handle);
    Brush* brush = lookupAs<Brush>(brushHandle, Kind::Brush);
    if (!dc || !rect || !brush)
        return 0;
    if (brush->hollow)
        return 1;
    Canvas canvas(dc->target);
    canvas.fill(rect->left, rect->top, rect->right, rect->bottom, canvas.pixelOf(brush->color));
    return 1;
}

BOOL BitBlt(HDC destHandle, int x, int y, int width, int height, HDC sourceHandle, int sourceX, int sourceY,
    DWORD rop)
{
    DeviceContext* dest = context(destHandle);
    if (!dest || width < 0 || height < 0)
        return FALSE;
    Canvas to(dest->target);
    // These two operations need no source, so they are handled before the source handle is looked
    // up and may be called with a null one.
    if (rop == BLACKNESS || rop == WHITENESS) {
        to.fill(x, y, x + width, y + height, to.pixelOf(rop == BLACKNESS ? 0 : 0x00FFFFFF));
        return TRUE;
    }
    DeviceContext* source = context(sourceHandle);
    if (rop != SRCCOPY || !source)
        return FALSE;
    Canvas from(source->target);
    // Clip against both contexts: the part whose source and destination both exist.
    int x0 = std::max({0, -x, -sourceX});
    // The clip range counts from the corner of the copy, so one offset serves both sides. Across,
    // with x = -5, width 20, sourceX 0, a destination 10 wide and a large enough source, columns 5
    // to 14 remain and land on 0 to 9.
    int y0 = std::max({0, -y, -sourceY});
    int x1 = std::min({width, dest->target.width - x, source->target.width - sourceX});
    int y1 = std::min({height, dest->target.height - y, source->target.height - sourceY});
    if (x0 >= x1 || y0 >= y1)
        return TRUE;
    const platform::RenderTarget& d = dest->target;
    const platform::RenderTarget& s = source->target;
    bool sameLayout = d.sameLayout(s);
    bool overlap = d.bits == s.bits;
    // Images loaded from files are 8-8-8 in 32 bits: onto 16-bit surfaces they convert through
    // one table per channel, the same values pixelOf gives.
    const bool fromRgb32 = s.bytesPerPixel == 4 && s.redMask == 0xFF0000 && s.greenMask == 0x00FF00
        && s.blueMask == 0x0000FF && d.bytesPerPixel == 2 && !sameLayout;
    uint32_t reds[256], greens[256], blues[256];
    // fromRgb32 is part of the loop condition, so the tables are filled just for the copies that
    // read them.
    for (int v = 0; fromRgb32 && v < 256; ++v) {
        reds[v] = to.pixelOf(RGB(v, 0, 0));
        greens[v] = to.pixelOf(RGB(0, v, 0));
        blues[v] = to.pixelOf(RGB(0, 0, v));
    }
    for (int row = y0; row < y1; ++row) {
        // Moving down within the same pixels has to go from the bottom row up, or a row would be
        // overwritten before it is read. With sourceY 0, y 1 and 4 rows, r runs 3, 2, 1, 0.
        int r = overlap && y > sourceY ? y1 - 1 - (row - y0) : row;
        uint8_t* dr = d.bits + static_cast<ptrdiff_t>(y + r) * d.pitch
            + static_cast<ptrdiff_t>(x + x0) * d.bytesPerPixel;
        const uint8_t* sr = s.bits + static_cast<ptrdiff_t>(sourceY + r) * s.pitch
            + static_cast<ptrdiff_t>(sourceX + x0) * s.bytesPerPixel;
        if (sameLayout) {
            // memmove, because source and destination may overlap within one row when the copy
            // shifts sideways.
            std::memmove(dr, sr, static_cast<size_t>(x1 - x0) * d.bytesPerPixel);
            continue;
        }
        if (fromRgb32) {
            for (int col = 0; col < x1 - x0; ++col) {
                uint32_t p;
                std::memcpy(&p, sr + static_cast<ptrdiff_t>(col) * 4, 4);
                auto q = static_cast<uint16_t>(
                    reds[(p >> 16) & 0xFF] | greens[(p >> 8) & 0xFF] | blues[p & 0xFF]);
                std::memcpy(dr + static_cast<ptrdiff_t>(col) * 2, &q, 2);
            }
            continue;
        }
        // The general path for differing layouts: each pixel goes through a COLORREF, decoded with
        // the source's channels and encoded with the destination's.
        for (int col = 0; col < x1 - x0; ++col) {
            uint32_t p = platform::ddraw::loadPixel(
                sr + static_cast<ptrdiff_t>(col) * s.bytesPerPixel, s.bytesPerPixel);
            platform::ddraw::storePixel(dr + static_cast<ptrdiff_t>(col) * d.bytesPerPixel, d.bytesPerPixel,
                to.pixelOf(from.colorOf(p)));
        }
    }
    return TRUE;
}
