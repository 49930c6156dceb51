// Mirroring and rotation: one hardware copy with the effect asked for, and the software
// versions that run when the platform has no mirroring hardware.
#include "gfx2d/Bitmap.h"
#include "gfx2d/PixelAccess.h"
#include "gfx2d/Spans.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

enum Mode { LeftRight = 0, TopBottom = 1, Rotation = 2 };

// The source's rows, fetched once for the per-pixel lookups of the rotations.
std::vector<const unsigned short*> rowsOf(Drawable* d)
{
    std::vector<const unsigned short*> rows(size_t(std::max(d->getHeight(), 0)));
    for (size_t y = 0; y < rows.size(); ++y)
        rows[y] = d->getRow(int(y));
    return rows;
}

void mirrorLeftRight(Drawable* dst, Drawable* src, int W, int H)
{
    for (int y = 0; y < H; ++y)
        copyReversed(dst->getRow(y), src->getRow(y), W);
}

void mirrorTopBottom(Drawable* dst, Drawable* src, int W, int H)
{
    for (int y = 0; y < H; ++y)
        std::memcpy(dst->getRow(y), src->getRow(H - 1 - y), size_t(W) * 2);
}

// Quarter turns: s and c are exactly 0 or +-1, so integer steps give the same positions as
// the general formula and each row walks the source in a straight line.
void rotateQuarter(Drawable* dst, Drawable* src, int W, int H, int s, int c, int cx, int cy)
{
    const int srcW = src->getWidth(), srcH = src->getHeight();
    const unsigned short key = src->getColorKey();
    const auto rows = rowsOf(src);
    for (int y = 0; y < H; ++y) {
        unsigned short* out = dst->getRow(y);
        const int dy = y - cy;
        // Source position of x = 0; each step in x moves it by (c, -s).
        int sx = cx + (0 - cx) * c + dy * s, sy = cy + dy * c - (0 - cx) * s;
        for (int x = 0; x < W; ++x, sx += c, sy -= s)
            out[x] = sx >= 0 && sx < srcW && sy >= 0 && sy < srcH ? rows[size_t(sy)][sx] : key;
    }
}

void rotateFree(Drawable* dst, Drawable* src, int W, int H, double s, double c, int cx, int cy)
{
    const int srcW = src->getWidth(), srcH = src->getHeight();
    const unsigned short key = src->getColorKey();
    const auto rows = rowsOf(src);
    for (int y = 0; y < H; ++y) {
        unsigned short* out = dst->getRow(y);
        const int dy = y - cy;
        for (int x = 0; x < W; ++x) {
            const int dx = x - cx;
            // |dx| + |dy| bounds each sum, so the truncation to 64 bits cannot overflow.
            long long sx = cx + (long long)(dx * c + dy * s), sy = cy + (long long)(dy * c - dx * s);
            out[x] = sx >= 0 && sx < srcW && sy >= 0 && sy < srcH ? rows[size_t(sy)][sx] : key;
        }
    }
}

}  // namespace

int Bitmap::mirrorHorizontal(Drawable* src) { return mirrorOrRotate(src, LeftRight, 0); }

int Bitmap::mirrorVertical(Drawable* src) { return mirrorOrRotate(src, TopBottom, 0); }

int Bitmap::rotate(Drawable* src, int degrees) { return mirrorOrRotate(src, Rotation, degrees); }

int Bitmap::mirrorOrRotate(Drawable* src, int mode, int degrees)
{
    if (locked)
        return TORVIK_LOCKED;
    if (!surface || !src)
        return TORVIK_NO_SURFACE;
    if (isEmpty(clip))
        return TORVIK_CLIPPED_AWAY;
    if (width != src->getWidth() || height != src->getHeight())
        return TORVIK_SIZE_MISMATCH;

    DDBLTFX fx{};
    fx.dwSize = sizeof(DDBLTFX);
    DWORD flags = DDBLT_WAIT | DDBLT_DDFX;
    if (mode == LeftRight)
        fx.dwDDFX = DDBLTFX_MIRRORLEFTRIGHT;
    else if (mode == TopBottom)
        fx.dwDDFX = DDBLTFX_MIRRORUPDOWN;
    else if (degrees == 90)
        fx.dwDDFX = DDBLTFX_ROTATE90;
    else if (degrees == 180)
        fx.dwDDFX = DDBLTFX_ROTATE180;
    else if (degrees == 270)
        fx.dwDDFX = DDBLTFX_ROTATE270;
    else {
        flags = DDBLT_WAIT | DDBLT_ROTATIONANGLE;
        fx.dwRotationAngle = DWORD(degrees * 100);
    }
    IDirectDrawSurface4* source = src->getSurface();
    HRESULT result
        = retryIfLost([&] { return surface->Blt(nullptr, source, nullptr, flags, &fx); }, nullptr, surface);
    if (result == DDERR_NOMIRRORHW) {
        result = softwareMirror(src, mode, degrees);
        lastResult = result;
    }
    return result;
}

int Bitmap::softwareMirror(Drawable* src, int mode, int degrees)
{
    int result = lockForCopy(this, src);
    if (result < 0)
        return result;
    const int W = std::min(width, src->getWidth()), H = std::min(height, src->getHeight());
    if (mode == LeftRight) {
        mirrorLeftRight(this, src, W, H);
    } else if (mode == TopBottom) {
        mirrorTopBottom(this, src, W, H);
    } else {
        const int cx = width / 2, cy = height / 2;
        if (degrees == 90)
            rotateQuarter(this, src, W, H, 1, 0, cx, cy);
        else if (degrees == 180)
            rotateQuarter(this, src, W, H, 0, -1, cx, cy);
        else if (degrees == 270)
            rotateQuarter(this, src, W, H, -1, 0, cx, cy);
        else {
            // The angle constant as the library has always used it, not pi/180 in full.
            const double a = degrees * 0.0174532925;
            rotateFree(this, src, W, H, std::sin(a), std::cos(a), cx, cy);
        }
    }
    unlockAfterCopy(this, src);
    return result;
}
