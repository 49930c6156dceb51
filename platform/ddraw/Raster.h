// The pixel kernels behind Blt and BltFast: colour fill, opaque copy, copy skipping a source
// colour key (by the source's cached runs), nearest-sample scaling and the mirror and rotation
// effects, on render targets (raster/RenderTarget.h). Rectangles are already checked against
// both targets; right and bottom exclusive.
// These are the hot paths of every drawing program: rows are filled and copied whole, and the
// wide loops are built for each kernel level of platform/dispatch.h.
#pragma once

#include "ddraw/PixelBuffer.h"
#include "ddraw/PixelFormat.h"
#include "platform/ddraw.h"
#include "raster/RenderTarget.h"

#include <cstdint>

namespace platform::ddraw {

// The blitter's view of a pixel buffer of `layout`: a render target without z-plane.
inline RenderTarget targetOf(PixelBuffer& buffer, const Layout& layout)
{
    RenderTarget target;
    target.bits = buffer.bits();
    target.width = buffer.width();
    target.height = buffer.height();
    target.pitch = buffer.pitch();
    target.bytesPerPixel = buffer.bytesPerPixel();
    target.redMask = layout.red.mask;
    target.greenMask = layout.green.mask;
    target.blueMask = layout.blue.mask;
    return target;
}

void fillRect(const RenderTarget& dst, const RECT& r, uint32_t pixel);
// Copies `from` of src to (x, y) of dst; the two may be the same memory and overlap.
void copyRect(const RenderTarget& dst, int x, int y, const RenderTarget& src, const RECT& from);
// Copies `from` of the source buffer to (x, y), leaving dst unchanged where the source is `key`.
// The source must not overlap the destination.
void copyKeyed(const RenderTarget& dst, int x, int y, PixelBuffer& src, const RECT& from, uint32_t key);
// Scales `from` onto `to` by nearest sample (source column left + x × width / destination
// width), optionally skipping the key.
void stretchRect(const RenderTarget& dst, const RECT& to, const RenderTarget& src, const RECT& from,
    bool keyed, uint32_t key);
// Mirror and quarter-turn effects (DDBLTFX_MIRROR*, DDBLTFX_ROTATE*), scaled to fit `to`.
// Rotations turn the picture clockwise by the named angle.
void transformRect(const RenderTarget& dst, const RECT& to, const RenderTarget& src, const RECT& from,
    DWORD effects, bool keyed, uint32_t key);
// Free rotation about the centres by `hundredths` of a degree, clockwise; destination pixels
// that fall outside the source take `outside`.
void rotateFree(const RenderTarget& dst, const RECT& to, const RenderTarget& src, const RECT& from,
    DWORD hundredths, uint32_t outside);

}  // namespace platform::ddraw
