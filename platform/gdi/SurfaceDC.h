// Device contexts over pixel memory, as the DirectDraw stand-in opens them for
// IDirectDrawSurface4::GetDC: the context draws straight into the surface's pixels (any RGB
// layout of 16, 24 or 32 bits) until it is closed.
#pragma once

#include "platform/types.h"
#include "raster/RenderTarget.h"

namespace platform::gdi {

// A device context drawing into `target`; null when memory runs out.
HDC openSurfaceDC(const RenderTarget& target);
// Ends it: the objects selected into it stay alive (their owner deletes them).
void closeSurfaceDC(HDC dc);

}  // namespace platform::gdi
