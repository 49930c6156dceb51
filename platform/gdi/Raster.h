// Pixel access of GDI drawing on a target: colours (COLORREF) to pixels of the target's layout
// and back, and clipped plotting.
#pragma once

#include "ddraw/PixelFormat.h"
#include "gdi/SurfaceDC.h"
#include "platform/types.h"

namespace platform::gdi {

class Canvas {
public:
    explicit Canvas(const RenderTarget& target);

    bool contains(int x, int y) const
    {
        return x >= 0 && y >= 0 && x < renderTarget.width && y < renderTarget.height;
    }
    uint32_t pixelOf(COLORREF color) const;
    COLORREF colorOf(uint32_t pixel) const;
    uint32_t load(int x, int y) const;
    void store(int x, int y, uint32_t pixel) const;
    void plot(int x, int y, uint32_t pixel) const
    {
        if (contains(x, y))
            store(x, y, pixel);
    }
    // Fills [left, right) × [top, bottom), clipped.
    void fill(int left, int top, int right, int bottom, uint32_t pixel) const;
    // Mixes `color` over the pixel by coverage 0 … 255.
    void blend(int x, int y, COLORREF color, int coverage) const;
    const RenderTarget& target() const { return renderTarget; }

private:
    RenderTarget renderTarget;
    ddraw::Channel red, green, blue;
};

}  // namespace platform::gdi
