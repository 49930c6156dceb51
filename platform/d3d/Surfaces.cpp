// DirectDraw surfaces as the pipeline's pixel planes.
#include "d3d/Surfaces.h"

#include "ddraw/Surface.h"

namespace platform::d3d {

bool isColourPlane(ddraw::Surface& surface)
{
    const ddraw::Layout& l = surface.layout();
    return l.bytesPerPixel == 2 && !l.zBuffer && surface.width() > 0;
}

bool isDepthPlane(ddraw::Surface& surface)
{
    const ddraw::Layout& l = surface.layout();
    return l.bytesPerPixel == 2 && l.zBuffer && surface.width() > 0;
}

PixelPlane planeOf(ddraw::Surface& surface)
{
    ddraw::PixelBuffer& pixels = surface.pixels();
    return {pixels.bits(), pixels.pitch(), pixels.width(), pixels.height()};
}

ColourLayout layoutOf(ddraw::Surface& surface)
{
    const ddraw::Layout& l = surface.layout();
    return {l.red.shift, l.red.bits, l.green.shift, l.green.bits, l.blue.shift, l.blue.bits};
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
