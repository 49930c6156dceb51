// The software scale behind stretchFrom when the hardware cannot stretch: an exact halving
// averages 2 x 2 blocks channel by channel (which makes good mipmaps), anything else takes
// the nearest source pixel.
#include "gfx2d/Bitmap.h"
#include "gfx2d/PixelAccess.h"

#include <vector>

namespace {

template <class Convert>
void halve(Drawable* dst, Drawable* src, const Rect& s, int W, int H, Convert convert)
{
    for (int y = 0; y < H; ++y) {
        unsigned short* out = dst->getRow(y);
        const unsigned short* a = src->getRow(s.top + 2 * y) + s.left;
        const unsigned short* b = src->getRow(s.top + 2 * y + 1) + s.left;
        for (int x = 0; x < W; ++x) {
            unsigned long p[4] = {convert.split(a[2 * x]), convert.split(a[2 * x + 1]),
                convert.split(b[2 * x]), convert.split(b[2 * x + 1])};
            int red = 0, green = 0, blue = 0;
            for (unsigned long c : p) {
                red += int((c >> 16) & 0xFF);
                green += int((c >> 8) & 0xFF);
                blue += int(c & 0xFF);
            }
            out[x] = convert.make(red / 4, green / 4, blue / 4);
        }
    }
}

void nearest(Drawable* dst, Drawable* src, const Rect& s, int W, int H)
{
    const int sw = s.right - s.left + 1, sh = s.bottom - s.top + 1;
    const int srcW = src->getWidth(), srcH = src->getHeight();
    const double fx = double(sw) / W, fy = double(sh) / H;
    const unsigned short key = src->getColorKey();
    // Source column of each destination column, -1 where it falls outside the source.
    std::vector<int> column(static_cast<size_t>(W));
    for (int x = 0; x < W; ++x) {
        long long c = (long long)s.left + (long long)(x * fx);
        column[size_t(x)] = c >= 0 && c < srcW ? int(c) : -1;
    }
    for (int y = 0; y < H; ++y) {
        unsigned short* out = dst->getRow(y);
        long long r = (long long)s.top + (long long)(y * fy);
        const unsigned short* in = r >= 0 && r < srcH ? src->getRow(int(r)) : nullptr;
        for (int x = 0; x < W; ++x) {
            int c = column[size_t(x)];
            out[x] = in && c >= 0 ? in[c] : key;
        }
    }
}

}  // namespace

int Bitmap::softwareScale(Drawable* src, const Rect& s)
{
    int result = lockForCopy(this, src);
    if (result < 0)
        return result;
    const long long sw = (long long)s.right - s.left + 1, sh = (long long)s.bottom - s.top + 1;
    const int W = width, H = height;
    // The halving reads whole 2 x 2 blocks, so it needs the source rectangle inside the
    // source; a rectangle reaching outside takes the nearest-sample path, which answers the
    // colour key for what lies outside.
    bool inside
        = s.left >= 0 && s.top >= 0 && s.left + sw <= src->getWidth() && s.top + sh <= src->getHeight();
    if (2LL * W == sw && 2LL * H == sh && inside)
        withConverter(this, pixelFormat.get(), [&](auto convert) { halve(this, src, s, W, H, convert); });
    else if (W > 0 && H > 0)
        nearest(this, src, s, W, H);
    unlockAfterCopy(this, src);
    return result;
}
