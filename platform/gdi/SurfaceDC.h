// Device contexts over pixel memory, as the DirectDraw stand-in opens them for
// IDirectDrawSurface4::GetDC: the context draws straight into the surface's pixels (any RGB
// layout of 16, 24 or 32 bits) until it is closed.
#pragma once

#include "platform/types.h"

#include <cstdint>

namespace platform::gdi {

struct Target {
    uint8_t* bits = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;
    int bytesPerPixel = 2;
    uint32_t redMask = 0, greenMask = 0, blueMask = 0;
};

// A device context drawing into `target`; null when memory runs out.
HDC openSurfaceDC(const Target& target);
// Ends it: the objects selected into it stay alive (their owner deletes them).
void closeSurfaceDC(HDC dc);

}  // namespace platform::gdi
