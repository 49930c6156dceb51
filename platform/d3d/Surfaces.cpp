// DirectDraw surfaces as the pipeline's pixel planes, through their render-target records.
#include "d3d/Surfaces.h"

#include "ddraw/Surface.h"

#include <bit>

namespace platform::d3d {
namespace {

// Turns a surface's target record into what the pipeline works with: tests of its format, planes
// built from its bits and pitch, and the place of each colour channel in a pixel.
void channel(uint32_t mask, int& shift, int& bits)
{
    // A mask of 0xF800 gives shift 11 and 5 bits. An empty mask is set to shift 0 by hand, because
    // countr_zero would answer 32 for it.
    shift = mask ? std::countr_zero(mask) : 0;
    bits = std::popcount(mask);
}

}  // namespace

bool isColourPlane(ddraw::Surface& surface)
{
    RenderTarget t = surface.target();
    return t.bytesPerPixel == 2 && t.redMask && t.greenMask && t.blueMask && t.width > 0;
}

bool isDepthPlane(ddraw::Surface& surface)
{
    RenderTarget t = surface.target();
    // Depth is told by the absence of all three masks, so a two-byte format with only some of them
    // set is neither a colour nor a depth plane.
    return t.bytesPerPixel == 2 && !t.redMask && !t.greenMask && !t.blueMask && t.width > 0;
}

PixelPlane planeOf(const RenderTarget& target)
{
    return {target.bits, target.pitch, target.width, target.height};
}

PixelPlane depthPlaneOf(const RenderTarget& target)
{
    if (!target.hasZ() || target.z.bytesPerSample != 2)
        return {};
    return {target.z.bits, target.z.pitch, target.width, target.height};
}

ColourLayout layoutOf(const RenderTarget& target)
{
    ColourLayout l;
    channel(target.redMask, l.redShift, l.redBits);
    channel(target.greenMask, l.greenShift, l.greenBits);
    channel(target.blueMask, l.blueShift, l.blueBits);
    return l;
}

ddraw::Surface* attachedDepth(ddraw::Surface& surface)
{
    DDSCAPS2 caps{};
    caps.dwCaps = DDSCAPS_ZBUFFER;
    IDirectDrawSurface4* attached = nullptr;
    if (FAILED(surface.GetAttachedSurface(&caps, &attached)))
        return nullptr;
    attached->Release();  // the target keeps its z-buffer alive
    return ddraw::Surface::from(attached);
}

}  // namespace platform::d3d
