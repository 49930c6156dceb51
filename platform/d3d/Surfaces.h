// What the Direct3D stand-in needs of DirectDraw surfaces: 16-bit colour planes and 16-bit
// z-buffers as pixel planes, and where a colour layout keeps its channels.
#pragma once

#include "d3d/Pipeline.h"

namespace platform::ddraw {
class Surface;
}

namespace platform::d3d {

// A 16-bit RGB surface (render target or texture level).
bool isColourPlane(ddraw::Surface& surface);
// A 16-bit z-buffer.
bool isDepthPlane(ddraw::Surface& surface);
PixelPlane planeOf(ddraw::Surface& surface);
ColourLayout layoutOf(ddraw::Surface& surface);
// The z-buffer attached to a surface (not referenced), or null.
ddraw::Surface* attachedDepth(ddraw::Surface& surface);

}  // namespace platform::d3d
