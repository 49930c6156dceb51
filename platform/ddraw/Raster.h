// The pixel kernels behind Blt and BltFast: colour fill, opaque copy, copy skipping a source
// colour key (by the source's cached runs), nearest-sample scaling and the mirror and rotation
// effects. Rectangles are already checked against both planes; right and bottom exclusive.
// These are the hot paths of every drawing program: rows are filled and copied whole, and the
// wide loops are built for each kernel level of platform/dispatch.h.
#pragma once

#include "ddraw/PixelBuffer.h"
#include "platform/ddraw.h"

#include <cstdint>

namespace platform::ddraw {

struct Plane {
    uint8_t* bits = nullptr;
    int pitch = 0;
    int width = 0;
    int height = 0;
    int bytesPerPixel = 2;

    static Plane of(PixelBuffer& buffer)
    {
        return Plane{buffer.bits(), buffer.pitch(), buffer.width(), buffer.height(), buffer.bytesPerPixel()};
    }
    uint8_t* at(int x, int y) const
    {
        return bits + static_cast<ptrdiff_t>(y) * pitch + static_cast<ptrdiff_t>(x) * bytesPerPixel;
    }
};

void fillRect(const Plane& dst, const RECT& r, uint32_t pixel);
// Copies `from` of src to (x, y) of dst; the two may be the same memory and overlap.
void copyRect(const Plane& dst, int x, int y, const Plane& src, const RECT& from);
// Copies `from` of the source buffer to (x, y), leaving dst unchanged where the source is `key`.
// The source must not overlap the destination.
void copyKeyed(const Plane& dst, int x, int y, PixelBuffer& src, const RECT& from, uint32_t key);
// Scales `from` onto `to` by nearest sample (source column left + x × width / destination
// width), optionally skipping the key.
void stretchRect(
    const Plane& dst, const RECT& to, const Plane& src, const RECT& from, bool keyed, uint32_t key);
// Mirror and quarter-turn effects (DDBLTFX_MIRROR*, DDBLTFX_ROTATE*), scaled to fit `to`.
// Rotations turn the picture clockwise by the named angle.
void transformRect(const Plane& dst, const RECT& to, const Plane& src, const RECT& from, DWORD effects,
    bool keyed, uint32_t key);
// Free rotation about the centres by `hundredths` of a degree, clockwise; destination pixels
// that fall outside the source take `outside`.
void rotateFree(
    const Plane& dst, const RECT& to, const Plane& src, const RECT& from, DWORD hundredths, uint32_t outside);

}  // namespace platform::ddraw
