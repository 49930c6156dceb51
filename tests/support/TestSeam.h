// A Bitmap over a surface its maker hands in, for tests that need a drawable before memory
// bitmaps and screens exist. Without a console the pixel format comes from the surface's own
// masks and belongs to this bitmap.
#pragma once

#include "gfx2d/Bitmap.h"

class SurfaceBitmap : public Bitmap {
public:
    // Takes over the reference to `surface`; its description gives the size.
    explicit SurfaceBitmap(IDirectDrawSurface4* surface, int flags = 0);
};
