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

int truncate(double v) { return static_cast<int>(v); }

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
    return retryIfLost([&] { return surface->Blt(&area, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx); },
        nullptr, surface);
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
    IDirectDrawSurface4* source = src ? src->getSurface() : nullptr;
    if (!surface || !source)
        return TORVIK_NO_SURFACE;
    RECT from{left, top, right, bottom};
    DWORD flags = DDBLTFAST_WAIT | (keyed(src, keyMode) ? DDBLTFAST_SRCCOLORKEY : 0);
    HRESULT result =
        retryIfLost([&] { return surface->BltFast(DWORD(x), DWORD(y), source, &from, flags); }, source, surface);
    if (FAILED(result))
        ReportWarning(result, getDXErrorName(result), 1);
    return result;
}

int Bitmap::stretchBlit(const Rect* dst, Drawable* src, const Rect* srcRect, int keyMode)
{
    if (!dst)
        return TORVIK_CLIPPED_AWAY;
    Rect D = *dst;
    long long dw = (long long)D.right - D.left + 1, dh = (long long)D.bottom - D.top + 1;
    if (dw < 1 || dh < 1)
        return TORVIK_CLIPPED_AWAY;
    if (!src)
        return TORVIK_NO_SURFACE;
    Rect S = srcRect && !isEmpty(*srcRect) ? *srcRect : wholeOf(src);
    double fx = double((long long)S.right - S.left + 1) / double(dw);
    float fy = float((long long)S.bottom - S.top + 1) / float(dh);
    const Rect inside = surfaceClip();
    if (D.left < inside.left) {
        S.left += truncate((double(inside.left) - D.left) * fx);
        D.left = inside.left;
    }
    if (D.top < inside.top) {
        S.top += truncate((double(inside.top) - D.top) * fy);
        D.top = inside.top;
    }
    if (D.right > inside.right) {
        S.right += truncate((double(inside.right) - D.right) * fx);
        D.right = inside.right;
    }
    if (D.bottom > inside.bottom) {
        S.bottom += truncate((double(inside.bottom) - D.bottom) * fy);
        D.bottom = inside.bottom;
    }
    if (D.left > D.right || D.top > D.bottom)
        return TORVIK_CLIPPED_AWAY;
    return stretchBlitRaw(&D, src, &S, keyMode);
}

int Bitmap::stretchBlitRaw(const Rect* dst, Drawable* src, const Rect* srcRect, int keyMode)
{
    if (locked)
        return TORVIK_LOCKED;
    IDirectDrawSurface4* source = src ? src->getSurface() : nullptr;
    if (!surface || !source)
        return TORVIK_NO_SURFACE;
    RECT dstStorage, srcStorage;
    RECT* to = platformRect(dst, dstStorage);
    RECT* from = platformRect(srcRect, srcStorage);
    DWORD flags = DDBLT_WAIT | (keyed(src, keyMode) ? DDBLT_KEYSRC : 0);
    DDBLTFX fx{};
    fx.dwSize = sizeof(DDBLTFX);
    fx.dwDDFX = DDBLTFX_ARITHSTRETCHY;
    HRESULT result =
        retryIfLost([&] { return surface->Blt(to, source, from, flags | DDBLT_DDFX, &fx); }, source, surface);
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
