// The surface-adopting Bitmap of the test seam.
#include "gfx2d/TestSeam.h"

#include "gfx2d/PixelFormats.h"

namespace {

DDSURFACEDESC2 describe(IDirectDrawSurface4* surface)
{
    DDSURFACEDESC2 desc{};
    // GetSurfaceDesc needs dwSize set beforehand. A null surface gives back zeros, hence a bitmap
    // 0 by 0.
    desc.dwSize = DDSURFACEDESC2_SIZE;
    if (surface)
        surface->GetSurfaceDesc(&desc);
    return desc;
}

}  // namespace

SurfaceBitmap::SurfaceBitmap(IDirectDrawSurface4* s, int flags)
    : Bitmap(int(describe(s).dwWidth), int(describe(s).dwHeight), flags)
{
    surface = s;
    initPixelFormat();
    // The surface's own masks are consulted only when initPixelFormat left no format behind.
    if (!pixelFormat && surface) {
        const DDPIXELFORMAT pf = describe(surface).ddpfPixelFormat;
        pixelFormat.reset(newPixelFormat(pf.dwRBitMask, pf.dwGBitMask, pf.dwBBitMask));
    }
}
