// The span stage: a band of rows at a time (each band on one render thread, bands handed out
// as threads come free), every triangle that reaches into the band, in draw order, row by row:
// the row's pixel run by the fill convention (pixel centres at whole coordinates; a centre on a
// left or top edge is inside, on a right or bottom edge outside), handed to the span function
// chosen for the draw's feature set (Spans.cpp).
#include "d3d/Pipeline.h"

#include <algorithm>
#include <cmath>

namespace platform::d3d {

void Pipeline::rasteriseBand(const ValidState& state, int band)
{
    const double left = state.scissor[0], right = state.scissor[2];
    const int bandTop = band << bandShift, bandBottom = (band + 1) << bandShift;
    for (int c = 0; c < chunkCount; ++c) {
        const Chunk& chunk = chunks[c];
        for (uint32_t index : chunk.bands[band]) {
            const Triangle& t = chunk.triangles[index];
            int yEnd = std::min(bandBottom, t.rowEnd);
            for (int y = std::max(bandTop, t.rowBegin); y < yEnd; ++y) {
                double row = y;
                double longX = t.x[0] + (row - t.y[0]) * t.slope[0];
                double shortX = row < t.y[1] ? t.x[0] + (row - t.y[0]) * t.slope[1]
                                             : t.x[1] + (row - t.y[1]) * t.slope[2];
                double xl = t.longEdgeLeft ? longX : shortX;
                double xr = t.longEdgeLeft ? shortX : longX;
                double begin = std::max(std::ceil(xl), left);
                double end = std::min(std::ceil(xr), right);
                if (begin < end)
                    chosenSpan(state, t, y, static_cast<int>(begin), static_cast<int>(end));
            }
        }
    }
}

}  // namespace platform::d3d
