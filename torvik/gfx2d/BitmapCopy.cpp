// The hardware fills and copies: clear, the clipped and raw fast copies, the clipped and raw
// scaled copies, and the scale over the whole surface with its software fallback. Each stores
// the result of its last DirectDraw call and restores lost surfaces once.
#include "gfx2d/Bitmap.h"

#include "core/DXErrorName.h"
#include "torvik/Report.h"

#include <algorithm>

namespace {

// The platform rectangle of an inclusive Rect, or null (the whole surface) for an empty one.
RECT* platformRect(const Rect* r, RECT& storage)
{
    if (!r || isEmpty(*r))
        return nullptr;
    storage = {r->left, r->top, r->right + 1, r->bottom + 1};
    return &storage;
}

Rect wholeOf(Drawable* d) { return {0, 0, d->getWidth() - 1, d->getHeight() - 1}; }

// Toward zero, held inside the range a cut of a 32-bit rectangle can need.
long long truncate(double v) { return static_cast<long long>(std::clamp(v, -1e15, 1e15)); }

}  // namespace

bool Bitmap::keyed(Drawable* src, int keyMode)
{
    return keyMode == 1 || (keyMode == -1 && src->getTransparent() != 0);
}

int Bitmap::clear(unsigned short colour)
{
    if (locked)
        return TORVIK_LOCKED;
    if (!surface)
        return TORVIK_NO_SURFACE;
    if (isEmpty(clip))
        return TORVIK_CLIPPED_AWAY;
    const Rect inside = surfaceClip();
    if (isEmpty(inside))
        return 0;
    RECT area{inside.left, inside.top, inside.right + 1, inside.bottom + 1};
    DDBLTFX fx{};
    fx.dwSize = sizeof(DDBLTFX);
    fx.dwFillColor = colour & 0xFFFFu;
    return retryIfLost(
        [&] { return surface->Blt(&area, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx); }, nullptr,
        surface);
}

int Bitmap::blit(Drawable* src, int x, int y, int sl, int st, int sr, int sb, int keyMode)
{
    if (isEmpty(clip))
        return TORVIK_CLIPPED_AWAY;
    if (!src)
        return TORVIK_NO_SURFACE;
    if (sl > sr || st > sb) {
        sl = st = 0;
        sr = src->getWidth() - 1;
        sb = src->getHeight() - 1;
    }
    // 64-bit arithmetic: callers may pass coordinates far outside the surface.
    const Rect inside = surfaceClip();
    long long X = x, Y = y, SL = sl, ST = st, SR = sr, SB = sb;
    if (X < inside.left) {
        SL += inside.left - X;
        X = inside.left;
    }
    if (Y < inside.top) {
        ST += inside.top - Y;
        Y = inside.top;
    }
    if (X + (SR - SL) > inside.right)
        SR = inside.right - X + SL;
    if (Y + (SB - ST) > inside.bottom)
        SB = inside.bottom - Y + ST;
    if (SL > SR || ST > SB)
        return TORVIK_CLIPPED_AWAY;
    return blitRaw(src, int(X), int(Y), int(SL), int(ST), int(SR + 1), int(SB + 1), keyMode);
}

int Bitmap::blitRaw(Drawable* src, int x, int y, int left, int top, int right, int bottom, int keyMode)
{
    if (!surface || !src)
        return TORVIK_NO_SURFACE;
    // A locked source has no surface to offer; the platform answers that call itself.
    IDirectDrawSurface4* source = src->getSurface();
    RECT from{left, top, right, bottom};
    DWORD flags = DDBLTFAST_WAIT | (keyed(src, keyMode) ? DDBLTFAST_SRCCOLORKEY : 0);
    HRESULT result = retryIfLost(
        [&] { return surface->BltFast(DWORD(x), DWORD(y), source, &from, flags); }, source, surface);
    if (FAILED(result))
        ReportWarning(result, getDXErrorName(result), 1);
    return result;
}

int Bitmap::stretchBlit(const Rect* dst, Drawable* src, const Rect* srcRect, int keyMode)
{
    if (!dst)
        return TORVIK_CLIPPED_AWAY;
    // 64-bit arithmetic: a destination far outside the surface must not overflow on its way to
    // being clipped away.
    long long dl = dst->left, dt = dst->top, dr = dst->right, db = dst->bottom;
    long long dw = dr - dl + 1, dh = db - dt + 1;
    if (dw < 1 || dh < 1)
        return TORVIK_CLIPPED_AWAY;
    if (!src)
        return TORVIK_NO_SURFACE;
    const Rect whole = srcRect && !isEmpty(*srcRect) ? *srcRect : wholeOf(src);
    long long sl = whole.left, st = whole.top, sr = whole.right, sb = whole.bottom;
    // The vertical ratio and its products are single precision; the horizontal ones double.
    double fx = double(sr - sl + 1) / double(dw);
    float fy = float(sb - st + 1) / float(dh);
    const Rect inside = surfaceClip();
    if (dl < inside.left) {
        sl += truncate(double(inside.left - dl) * fx);
        dl = inside.left;
    }
    if (dt < inside.top) {
        st += truncate(float(inside.top - dt) * fy);
        dt = inside.top;
    }
    if (dr > inside.right) {
        sr += truncate(double(inside.right - dr) * fx);
        dr = inside.right;
    }
    if (db > inside.bottom) {
        sb += truncate(float(inside.bottom - db) * fy);
        db = inside.bottom;
    }
    if (dl > dr || dt > db)
        return TORVIK_CLIPPED_AWAY;
    // What remains lies on the surface, and the source cuts are smaller than the source.
    Rect D{int(dl), int(dt), int(dr), int(db)};
    Rect S{int(sl), int(st), int(sr), int(sb)};
    return stretchBlitRaw(&D, src, &S, keyMode);
}

int Bitmap::stretchBlitRaw(const Rect* dst, Drawable* src, const Rect* srcRect, int keyMode)
{
    if (locked)
        return TORVIK_LOCKED;
    if (!surface || !src)
        return TORVIK_NO_SURFACE;
    IDirectDrawSurface4* source = src->getSurface();
    RECT dstStorage, srcStorage;
    RECT* to = platformRect(dst, dstStorage);
    RECT* from = platformRect(srcRect, srcStorage);
    DWORD flags = DDBLT_WAIT | (keyed(src, keyMode) ? DDBLT_KEYSRC : 0);
    DDBLTFX fx{};
    fx.dwSize = sizeof(DDBLTFX);
    fx.dwDDFX = DDBLTFX_ARITHSTRETCHY;
    HRESULT result = retryIfLost(
        [&] { return surface->Blt(to, source, from, flags | DDBLT_DDFX, &fx); }, source, surface);
    if (result == DDERR_NOSTRETCHHW)
        result = retryIfLost([&] { return surface->Blt(to, source, from, flags, nullptr); }, source, surface);
    return result;
}

int Bitmap::stretchFrom(Drawable* src, const Rect* srcRect)
{
    if (locked)
        return TORVIK_LOCKED;
    if (!surface)
        return TORVIK_NO_SURFACE;
    if (isEmpty(clip))
        return TORVIK_CLIPPED_AWAY;
    if (!src)
        return TORVIK_NO_SURFACE;
    const Rect S = srcRect && !isEmpty(*srcRect) ? *srcRect : wholeOf(src);
    RECT from{S.left, S.top, S.right + 1, S.bottom + 1};
    DDBLTFX fx{};
    fx.dwSize = sizeof(DDBLTFX);
    IDirectDrawSurface4* source = src->getSurface();
    HRESULT result = retryIfLost(
        [&] { return surface->Blt(nullptr, source, &from, DDBLT_WAIT | DDBLT_DDFX, &fx); }, nullptr, surface);
    if (result == DDERR_NOSTRETCHHW) {
        result = softwareScale(src, S);
        lastResult = result;
    }
    return result;
}
