// Pixel access for GDI drawing.
#include "gdi/Raster.h"

#include <algorithm>

namespace platform::gdi {

// The channel layouts are worked out from the masks once here, so the conversions below don't
// repeat it for each pixel.
Canvas::Canvas(const RenderTarget& target)
    : renderTarget(target)
    , red(ddraw::Channel::of(target.redMask))
    , green(ddraw::Channel::of(target.greenMask))
    , blue(ddraw::Channel::of(target.blueMask))
{
}

// A COLORREF keeps red in its low byte, while the target's masks decide where each channel goes,
// so colours must pass through here before store.
uint32_t Canvas::pixelOf(COLORREF color) const
{
    return red.place(GetRValue(color)) | green.place(GetGValue(color)) | blue.place(GetBValue(color));
}

COLORREF Canvas::colorOf(uint32_t pixel) const
{
    return RGB(static_cast<BYTE>(red.extract(pixel)), static_cast<BYTE>(green.extract(pixel)),
        static_cast<BYTE>(blue.extract(pixel)));
}

// No bounds check: callers test contains or clip first.
uint32_t Canvas::load(int x, int y) const
{
    return ddraw::loadPixel(renderTarget.bits + static_cast<ptrdiff_t>(y) * renderTarget.pitch
            + static_cast<ptrdiff_t>(x) * renderTarget.bytesPerPixel,
        renderTarget.bytesPerPixel);
}

// Unchecked like load, and it takes a pixel already in the target's format.
void Canvas::store(int x, int y, uint32_t pixel) const
{
    ddraw::storePixel(renderTarget.bits + static_cast<ptrdiff_t>(y) * renderTarget.pitch
            + static_cast<ptrdiff_t>(x) * renderTarget.bytesPerPixel,
        renderTarget.bytesPerPixel, pixel);
}

// Right and bottom are exclusive. Clipping makes any rectangle acceptable: from -2 to 3 across
// writes columns 0, 1 and 2, and reversed edges write nothing.
void Canvas::fill(int left, int top, int right, int bottom, uint32_t pixel) const
{
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, renderTarget.width);
    bottom = std::min(bottom, renderTarget.height);
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            store(x, y, pixel);
}

// Mixes a colour over the existing pixel by coverage, 0 to 255. The two ends skip the mixing:
// nothing is written at 0, and full coverage needs no read.
void Canvas::blend(int x, int y, COLORREF color, int coverage) const
{
    if (!contains(x, y) || coverage <= 0)
        return;
    if (coverage >= 255) {
        store(x, y, pixelOf(color));
        return;
    }
    COLORREF under = colorOf(load(x, y));
    // Adding 127 rounds to nearest: 100 over 200 at coverage 64 is 44600 / 255 = 174.9, which
    // gives 175 instead of 174.
    auto mix = [coverage](int a, int b) {
        return static_cast<BYTE>((b * coverage + a * (255 - coverage) + 127) / 255);
    };
    store(x, y,
        pixelOf(RGB(mix(GetRValue(under), GetRValue(color)), mix(GetGValue(under), GetGValue(color)),
            mix(GetBValue(under), GetBValue(color)))));
}

}  // namespace platform::gdi
