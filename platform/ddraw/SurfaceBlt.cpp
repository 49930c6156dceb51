// Blt and BltFast of the stand-in's surfaces: argument and state checks, rectangles checked
// against both surfaces (DDERR_INVALIDRECT, never a read or write outside a surface), the
// window clipper of a primary, the capabilities the driver offers (scaling, mirror and rotation
// effects answer DDERR_NOSTRETCHHW / DDERR_NOMIRRORHW unless its "hardware" has them), then the
// kernels of Raster.h.
#include "ddraw/DirectDraw.h"
#include "ddraw/Surface.h"
#include "host/Fault.h"

#include <algorithm>
#include <cstring>

namespace platform::ddraw {

namespace {

// Carries out blits in two stages: checks that refuse a request before a pixel is written, then a
// choice of kernel. Blt resolves the destination, clip area and colour key, handles fills itself
// and hands the rest to bltEffects(), which picks a direct copy, a direct stretch or a detour
// through a scratch picture. BltFast neither scales nor clips and calls the copy kernels directly.
// Both work from a snapshot where a kernel could read pixels it has already overwritten, and both
// finish a successful draw with changed(), which also presents a primary.
constexpr DWORD mirrorEffects = DDBLTFX_MIRRORLEFTRIGHT | DDBLTFX_MIRRORUPDOWN;
constexpr DWORD rotationEffects = DDBLTFX_ROTATE90 | DDBLTFX_ROTATE180 | DDBLTFX_ROTATE270;

// Empty and inverted rectangles fail too, so a rectangle that passes has a positive width and
// height.
bool inside(const RECT& r, int width, int height)
{
    return r.left >= 0 && r.top >= 0 && r.right <= width && r.bottom <= height && r.left < r.right
        && r.top < r.bottom;
}

// Edges are exclusive, so rectangles that merely touch do not overlap: columns 0–10 and 10–20 are
// separate.
bool overlaps(const RECT& a, const RECT& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// For rectangles that do not meet, the result is inverted rather than empty, so callers test left
// against right and top against bottom before using it.
RECT intersect(const RECT& a, const RECT& b)
{
    return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
        std::min(a.bottom, b.bottom)};
}

// A copy of part of a surface, for copies whose source and destination overlap.
std::shared_ptr<PixelBuffer> snapshot(PixelBuffer& source, const Layout& layout, const RECT& from)
{
    // The part lands at (0, 0) of the copy, so callers must rebase their source rectangle. A
    // failed allocation returns null.
    auto copy = PixelBuffer::make(from.right - from.left, from.bottom - from.top, source.bytesPerPixel());
    if (copy)
        copyRect(targetOf(*copy, layout), 0, 0, targetOf(source, layout), from);
    return copy;
}

}  // namespace

// Expects checked rectangles, surfaces in the same layout and a valid `fx` whenever a flag needs
// it; Blt ensures this. `area` limits what is written, and an empty one still runs the capability
// checks before succeeding with nothing drawn.
HRESULT Surface::bltEffects(const RECT& to, Surface& src, const RECT& from, DWORD flags, const DDBLTFX* fx,
    bool keyed, uint32_t key, const RECT& area)
{
    const DisplayDriver& driver = owningDirectDraw->driver();
    int dw = to.right - to.left, dh = to.bottom - to.top;
    int sw = from.right - from.left, sh = from.bottom - from.top;
    // `fx` may be null when neither flag is set, so it is read only behind the flag that made Blt
    // validate it.
    DWORD effects = (flags & DDBLT_DDFX) ? fx->dwDDFX : 0;
    bool freeAngle = (flags & DDBLT_ROTATIONANGLE) != 0;

    // Free rotation and the fixed angles depend on the same driver capability, and a missing one
    // answers DDERR_NOMIRRORHW in each case.
    if (((effects & mirrorEffects) && !driver.mirror) || ((effects & rotationEffects) && !driver.rotation)
        || (freeAngle && !driver.rotation))
        return DDERR_NOMIRRORHW;
    // A quarter turn swaps the axes, so sizes are compared crosswise: 64 × 32 turned onto 32 × 64
    // is not scaling.
    bool quarter = (effects & (DDBLTFX_ROTATE90 | DDBLTFX_ROTATE270)) != 0;
    bool scaled = quarter ? (dw != sh || dh != sw) : (dw != sw || dh != sh);
    // Only a scaled blit that also carries DDBLT_DDFX needs the stretch capability; plain scaling
    // goes ahead without it.
    if (scaled && (flags & DDBLT_DDFX) && !driver.stretch)
        return DDERR_NOSTRETCHHW;

    // Overlapping source and destination: work from a copy of the source.
    std::shared_ptr<PixelBuffer> source = src.pixelBuffer;
    RECT sourceRect = from;
    // Buffers are compared rather than surfaces, since the memory is what matters. Separate parts
    // of one buffer are used in place, without the cost of a copy.
    if (source == pixelBuffer && overlaps(from, to)) {
        source = snapshot(*src.pixelBuffer, src.pixelLayout, from);
        if (!source)
            return DDERR_OUTOFMEMORY;
        sourceRect = RECT{0, 0, sw, sh};
    }

    const RenderTarget dst = targetOf(*pixelBuffer, pixelLayout);
    RECT visible = intersect(to, area);
    bool clippedAway = visible.left >= visible.right || visible.top >= visible.bottom;
    // Being fully hidden is a success, not an error, so a covered window does not make a program's
    // drawing fail.
    if (clippedAway)
        return DD_OK;
    // Clipping must not change the scale or the effect, which are worked out over the full
    // destination, so a partly visible blit takes the scratch route below.
    bool partial = visible.left != to.left || visible.top != to.top || visible.right != to.right
        || visible.bottom != to.bottom;
    bool transformed = (effects & (mirrorEffects | rotationEffects)) || freeAngle;

    if (!transformed && !scaled && !partial) {
        if (keyed)
            copyKeyed(dst, to.left, to.top, *source, sourceRect, key);
        else
            copyRect(dst, to.left, to.top, targetOf(*source, src.pixelLayout), sourceRect);
        return DD_OK;
    }
    // Here the blit is known to be scaled, as the unscaled case has already returned.
    if (!transformed && !partial) {
        stretchRect(dst, to, targetOf(*source, src.pixelLayout), sourceRect, keyed, key);
        return DD_OK;
    }

    // Effects, and clipped scaling, are drawn whole into a scratch picture and copied visible part.
    auto scratch = PixelBuffer::make(dw, dh, pixelBuffer->bytesPerPixel());
    if (!scratch)
        return DDERR_OUTOFMEMORY;
    RECT whole{0, 0, dw, dh};
    copyRect(targetOf(*scratch, pixelLayout), 0, 0, dst, to);
    // A free angle takes precedence over mirror and quarter-turn effects given in the same call.
    // Pixels outside the turned source take the source surface's colour key, or 0 if it has none.
    if (freeAngle)
        rotateFree(targetOf(*scratch, pixelLayout), whole, targetOf(*source, src.pixelLayout), sourceRect,
            fx->dwRotationAngle, src.colorKey ? *src.colorKey : 0);
    else if (transformed)
        transformRect(targetOf(*scratch, pixelLayout), whole, targetOf(*source, src.pixelLayout), sourceRect,
            effects, keyed, key);
    else
        stretchRect(targetOf(*scratch, pixelLayout), whole, targetOf(*source, src.pixelLayout), sourceRect,
            keyed, key);
    // Converts the visible area to scratch coordinates: for a destination of (100, 100)–(200, 200)
    // visible from column 120, the part is (20, 0)–(100, 100).
    RECT part{visible.left - to.left, visible.top - to.top, visible.right - to.left, visible.bottom - to.top};
    copyRect(dst, visible.left, visible.top, targetOf(*scratch, pixelLayout), part);
    return DD_OK;
}

HRESULT Surface::Blt(LPRECT dest, IDirectDrawSurface4* source, LPRECT sourceRect, DWORD flags, LPDDBLTFX fx)
{
    if (HRESULT injected = fault::take("IDirectDrawSurface4::Blt"))
        return injected;
    if (HRESULT state = usable(); state != DD_OK)
        return state;
    Surface* src = nullptr;
    if (source) {
        src = lastSource.from(source);
        if (!src)
            return DDERR_INVALIDOBJECT;
        if (HRESULT state = src->usable(); state != DD_OK)
            return state;
    }
    if (locked || deviceContext || (src && (src->locked || src->deviceContext)))
        return DDERR_SURFACEBUSY;
    // These flags make later code read `fx`, so it must be there and of the exact size before
    // anything else relies on it.
    if ((flags & (DDBLT_COLORFILL | DDBLT_DDFX | DDBLT_ROTATIONANGLE | DDBLT_KEYSRCOVERRIDE))
        && (!fx || fx->dwSize != sizeof(DDBLTFX)))
        return DDERR_INVALIDPARAMS;

    RECT to = dest ? *dest : RECT{0, 0, width(), height()};
    RECT area;
    bool clipped;
    bool visible = clipArea(area, clipped);
    // Behind a clipper window the destination may reach past the surface, as a window can hang off
    // the screen, and only has to be non-empty. Otherwise it must lie fully inside.
    if (clipped ? (to.left >= to.right || to.top >= to.bottom) : !inside(to, width(), height()))
        return DDERR_INVALIDRECT;

    // A fill needs no source, so it is handled before the source is required. The colour is cut to
    // the layout's pixel bits.
    if (flags & DDBLT_COLORFILL) {
        if (visible) {
            RECT part = intersect(to, area);
            if (part.left < part.right && part.top < part.bottom)
                fillRect(
                    targetOf(*pixelBuffer, pixelLayout), part, fx->dwFillColor & pixelLayout.pixelMask());
        }
        changed();
        return DD_OK;
    }
    if (!src)
        return DDERR_INVALIDPARAMS;
    RECT from = sourceRect ? *sourceRect : RECT{0, 0, src->width(), src->height()};
    if (!inside(from, src->width(), src->height()))
        return DDERR_INVALIDRECT;
    // The kernels copy raw pixel values without conversion, so both layouts must agree.
    if (!pixelLayout.sameAs(src->pixelLayout))
        return DDERR_INVALIDPIXELFORMAT;

    bool keyed = (flags & (DDBLT_KEYSRC | DDBLT_KEYSRCOVERRIDE)) != 0;
    uint32_t key = 0;
    // An override key wins over the surface's own and works even when the source has none. It is
    // masked just as setColorKeyValue() masks stored keys, so that stray high bits cannot prevent
    // a match.
    if (flags & DDBLT_KEYSRCOVERRIDE) {
        key = fx->ddckSrcColorkey.dwColorSpaceLowValue & pixelLayout.pixelMask();
    } else if (keyed) {
        if (!src->colorKey)
            return DDERR_NOCOLORKEY;
        key = *src->colorKey;
    }
    // clipArea() can leave an inverted rectangle when nothing is visible; this replaces it with a
    // plainly empty one.
    if (!visible)
        area = RECT{0, 0, 0, 0};
    HRESULT result = bltEffects(to, *src, from, flags, fx, keyed, key, area);
    if (result == DD_OK)
        changed();
    return result;
}

HRESULT Surface::BltFast(DWORD x, DWORD y, IDirectDrawSurface4* source, LPRECT sourceRect, DWORD flags)
{
    if (HRESULT injected = fault::take("IDirectDrawSurface4::BltFast"))
        return injected;
    if (HRESULT state = usable(); state != DD_OK)
        return state;
    Surface* src = lastSource.from(source);
    if (!source)
        return DDERR_INVALIDPARAMS;
    if (!src)
        return DDERR_INVALIDOBJECT;
    if (HRESULT state = src->usable(); state != DD_OK)
        return state;
    if (locked || deviceContext || src->locked || src->deviceContext)
        return DDERR_SURFACEBUSY;
    // Any attached clipper rules the call out, even one without a window, since this path writes
    // the full rectangle.
    if (currentClipper)
        return DDERR_BLTFASTCANTCLIP;
    if (flags & DDBLTFAST_DESTCOLORKEY)
        return DDERR_NOCOLORKEYHW;

    RECT from = sourceRect ? *sourceRect : RECT{0, 0, src->width(), src->height()};
    if (!inside(from, src->width(), src->height()))
        return DDERR_INVALIDRECT;
    // The position arrives unsigned; a negative one is far outside.
    int64_t left = static_cast<int32_t>(x), top = static_cast<int32_t>(y);
    int w = from.right - from.left, h = from.bottom - from.top;
    // The 64-bit sums cannot overflow for positions near the 32-bit limit. An x of 0xFFFFFFF0
    // becomes -16 and is refused.
    if (left < 0 || top < 0 || left + w > width() || top + h > height())
        return DDERR_INVALIDRECT;
    if (!pixelLayout.sameAs(src->pixelLayout))
        return DDERR_INVALIDPIXELFORMAT;
    bool keyed = (flags & DDBLTFAST_SRCCOLORKEY) != 0;
    if (keyed && !src->colorKey)
        return DDERR_NOCOLORKEY;

    // The narrowing is lossless, because the check above keeps every edge between 0 and the
    // surface's size.
    RECT to{static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(left + w),
        static_cast<LONG>(top + h)};
    const RenderTarget dst = targetOf(*pixelBuffer, pixelLayout);
    if (keyed) {
        // Only the keyed kernel needs separate memory; copyRect() below copes with overlap itself.
        // The snapshot starts at (0, 0), hence the new source rectangle.
        if (src->pixelBuffer == pixelBuffer && overlaps(from, to)) {
            auto copy = snapshot(*pixelBuffer, pixelLayout, from);
            if (!copy)
                return DDERR_OUTOFMEMORY;
            copyKeyed(dst, to.left, to.top, *copy, RECT{0, 0, w, h}, *src->colorKey);
        } else {
            copyKeyed(dst, to.left, to.top, *src->pixelBuffer, from, *src->colorKey);
        }
    } else {
        copyRect(dst, to.left, to.top, targetOf(*src->pixelBuffer, src->pixelLayout), from);
    }
    changed();
    return DD_OK;
}

}  // namespace platform::ddraw
