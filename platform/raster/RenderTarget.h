// The render target: pixel memory as everything that draws into it or reads it sees it — the
// blitter's kernels, GDI drawing through a surface's device context, a frame on its way to the
// screen, and the 3D rasteriser. A plain record of the pixel layout, size, pitch and bits, with
// an optional z-plane of the same size; it owns nothing and knows nothing of windows.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// Depth samples beside a target's pixels, one per pixel.
struct ZPlane {
    uint8_t* bits = nullptr;  // null: the target has no z-plane
    int pitch = 0;
    int bytesPerSample = 2;

    uint8_t* at(int x, int y) const
    {
        return bits + static_cast<ptrdiff_t>(y) * pitch + static_cast<ptrdiff_t>(x) * bytesPerSample;
    }
};

struct RenderTarget {
    uint8_t* bits = nullptr;  // the top row's first pixel
    int width = 0;
    int height = 0;
    int pitch = 0;  // bytes from one row to the next
    // The pixel layout: 2, 3 or 4 bytes a pixel, the colour channels by mask (all zero for a
    // z-buffer's own memory).
    int bytesPerPixel = 2;
    uint32_t redMask = 0, greenMask = 0, blueMask = 0;
    ZPlane z;

    uint8_t* at(int x, int y) const
    {
        return bits + static_cast<ptrdiff_t>(y) * pitch + static_cast<ptrdiff_t>(x) * bytesPerPixel;
    }
    bool hasZ() const { return z.bits != nullptr; }
    bool sameLayout(const RenderTarget& other) const
    {
        return bytesPerPixel == other.bytesPerPixel && redMask == other.redMask
            && greenMask == other.greenMask && blueMask == other.blueMask;
    }
};

}  // namespace platform
