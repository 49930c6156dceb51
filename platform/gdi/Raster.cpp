// Pixel access for GDI drawing.
#include "gdi/Raster.h"

#include <algorithm>

namespace platform::gdi {

Canvas::Canvas(const RenderTarget& target)
    : target_(target)
    , red_(ddraw::Channel::of(target.redMask))
    , green_(ddraw::Channel::of(target.greenMask))
    , blue_(ddraw::Channel::of(target.blueMask))
{
}

uint32_t Canvas::pixelOf(COLORREF color) const
{
    return red_.place(GetRValue(color)) | green_.place(GetGValue(color)) | blue_.place(GetBValue(color));
}

COLORREF Canvas::colorOf(uint32_t pixel) const
{
    return RGB(static_cast<BYTE>(red_.extract(pixel)), static_cast<BYTE>(green_.extract(pixel)),
        static_cast<BYTE>(blue_.extract(pixel)));
}

uint32_t Canvas::load(int x, int y) const
{
    return ddraw::loadPixel(target_.bits + static_cast<ptrdiff_t>(y) * target_.pitch
            + static_cast<ptrdiff_t>(x) * target_.bytesPerPixel,
        target_.bytesPerPixel);
}

void Canvas::store(int x, int y, uint32_t pixel) const
{
    ddraw::storePixel(target_.bits + static_cast<ptrdiff_t>(y) * target_.pitch
            + static_cast<ptrdiff_t>(x) * target_.bytesPerPixel,
        target_.bytesPerPixel, pixel);
}

void Canvas::fill(int left, int top, int right, int bottom, uint32_t pixel) const
{
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, target_.width);
    bottom = std::min(bottom, target_.height);
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x)
            store(x, y, pixel);
}

void Canvas::blend(int x, int y, COLORREF color, int coverage) const
{
    if (!contains(x, y) || coverage <= 0)
        return;
    if (coverage >= 255) {
        store(x, y, pixelOf(color));
        return;
    }
    COLORREF under = colorOf(load(x, y));
    auto mix = [coverage](int a, int b) {
        return static_cast<BYTE>((b * coverage + a * (255 - coverage) + 127) / 255);
    };
    store(x, y,
        pixelOf(RGB(mix(GetRValue(under), GetRValue(color)), mix(GetGValue(under), GetGValue(color)),
            mix(GetBValue(under), GetBValue(color)))));
}

}  // namespace platform::gdi
