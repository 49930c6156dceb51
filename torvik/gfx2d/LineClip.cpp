// Line clipping by length fractions: `start` is the share cut from the first point, `end` the
// share cut from the second; both are measured in double precision and applied with truncation.
#include "gfx2d/LineClip.h"

#include <algorithm>

namespace {

bool inside(int x, int y, const Rect& c)
{
    return x >= c.left && x <= c.right && y >= c.top && y <= c.bottom;
}

int truncate(double v) { return static_cast<int>(v); }

}  // namespace

bool clipLine(int& x1, int& y1, int& x2, int& y2, const Rect& clip)
{
    // Every divisor below is nonzero: a line whose x (or y) stays constant outside the
    // rectangle has been rejected before.
    const int L = clip.left, T = clip.top, R = clip.right, B = clip.bottom;
    if (inside(x1, y1, clip) && inside(x2, y2, clip))
        return true;
    if ((x1 < L && x2 < L) || (x1 > R && x2 > R) || (y1 < T && y2 < T) || (y1 > B && y2 > B))
        return false;

    const double dx = double(x2) - double(x1);
    const double dy = double(y2) - double(y1);
    double start = 0, end = 0;
    if (x1 >= x2) {
        if (x2 < L)
            end = (x2 - double(L)) / dx;
        if (x1 > R)
            start = (double(R) - x1) / dx;
    } else {
        if (x1 < L)
            start = (double(L) - x1) / dx;
        if (x2 > R)
            end = (x2 - double(R)) / dx;
    }
    if (y1 >= y2) {
        if (y2 < T)
            end = std::max(end, (y2 - double(T)) / dy);
        if (y1 > B)
            start = std::max(start, (double(B) - y1) / dy);
    } else {
        if (y1 < T)
            start = std::max(start, (double(T) - y1) / dy);
        if (y2 > B)
            end = std::max(end, (y2 - double(B)) / dy);
    }

    if (end != 0) {
        y2 = y1 + truncate(dy * (1 - end));
        x2 = x1 + truncate(dx * (1 - end));
    }
    if (start != 0) {
        y1 = y1 + truncate(dy * start);
        x1 = x1 + truncate(dx * start);
    }
    x1 = std::clamp(x1, L, R);
    x2 = std::clamp(x2, L, R);
    y1 = std::clamp(y1, T, B);
    y2 = std::clamp(y2, T, B);
    return true;
}
