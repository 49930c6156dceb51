// The span stage: each render thread walks every triangle of the draw over the pixel rows of
// its own bands, finds the row's pixel run by the fill convention (pixel centres at whole
// coordinates; a centre on a left or top edge is inside, on a right or bottom edge outside)
// and hands it to the span function chosen for the draw's feature set (Spans.cpp).
#include "d3d/Pipeline.h"

#include <algorithm>
#include <cmath>

namespace platform::d3d {
namespace {

constexpr int bandShift = 4;  // 16 rows per band

// Where an edge from (xa, ya) to (xb, yb), ya < yb, crosses row y. Both triangles sharing an
// edge compute it from the same corners in the same order, so no pixel is drawn twice or lost.
double edgeX(double xa, double ya, double xb, double yb, double y)
{
    return xa + (y - ya) * ((xb - xa) / (yb - ya));
}

}  // namespace

void Pipeline::rasterise(const ValidState& state, int slot, int slots)
{
    const int left = state.scissor[0], right = state.scissor[2];
    for (int c = 0; c < chunkCount_; ++c) {
        for (const Triangle& t : chunks_[c].triangles) {
            int band = t.rowBegin >> bandShift;
            band += ((slot - band % slots) + slots) % slots;
            for (;; band += slots) {
                int y = std::max(band << bandShift, t.rowBegin);
                int yEnd = std::min((band + 1) << bandShift, t.rowEnd);
                if (y >= t.rowEnd)
                    break;
                for (; y < yEnd; ++y) {
                    double row = y;
                    double longX = edgeX(t.x[0], t.y[0], t.x[2], t.y[2], row);
                    double shortX = row < t.y[1] ? edgeX(t.x[0], t.y[0], t.x[1], t.y[1], row)
                                                 : edgeX(t.x[1], t.y[1], t.x[2], t.y[2], row);
                    double xl = t.longEdgeLeft ? longX : shortX;
                    double xr = t.longEdgeLeft ? shortX : longX;
                    double begin = std::max(std::ceil(xl), static_cast<double>(left));
                    double end = std::min(std::ceil(xr), static_cast<double>(right));
                    if (begin < end)
                        span_(state, t, y, static_cast<int>(begin), static_cast<int>(end));
                }
            }
        }
    }
}

}  // namespace platform::d3d
