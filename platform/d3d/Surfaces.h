// What the Direct3D stand-in needs of DirectDraw surfaces: their render-target records as the
// pipeline's 16-bit pixel planes (colour, z-buffer, texture levels) and colour layouts.
#pragma once

#include "d3d/Pipeline.h"
#include "raster/RenderTarget.h"

namespace platform::ddraw {
class Surface;
}

namespace platform::d3d {

// A 16-bit RGB surface (render target or texture level).
bool isColourPlane(ddraw::Surface& surface);
// A 16-bit z-buffer.
bool isDepthPlane(ddraw::Surface& surface);
PixelPlane planeOf(const RenderTarget& target);
// The target's z-plane as a plane of its size; bits null when it has none.
PixelPlane depthPlaneOf(const RenderTarget& target);
ColourLayout layoutOf(const RenderTarget& target);
// The z-buffer attached to a surface (not referenced), or null.
ddraw::Surface* attachedDepth(ddraw::Surface& surface);

}  // namespace platform::d3d
