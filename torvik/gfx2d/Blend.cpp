// The software weighted blend: per channel trunc(src * srcWeight + dst * dstWeight) in
// extended precision, clamped to 0..255. Over a large area the fast layouts look the result
// up in tables built once per call: each output field depends only on the two input fields.
#include "gfx2d/Bitmap.h"
#include "gfx2d/PixelAccess.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

int mix(unsigned long s, unsigned long d, float srcWeight, float dstWeight)
{
    long double v = (long double)s * srcWeight + (long double)d * dstWeight;
    // Compared before truncating, so NaN and infinite weights clamp too.
    if (!(v > 0))
        return 0;
    if (v >= 255)
        return 255;
    return int(v);
}

template <class Convert>
void blendDirect(Drawable* dst, Drawable* src, int W, int H, float ws, float wd, Convert convert)
{
    for (int y = 0; y < H; ++y) {
        const unsigned short* in = src->getRow(y);
        unsigned short* out = dst->getRow(y);
        for (int x = 0; x < W; ++x) {
            unsigned long S = convert.split(in[x]), D = convert.split(out[x]);
            out[x] = convert.make(mix(S >> 16, D >> 16, ws, wd),
                mix((S >> 8) & 0xFF, (D >> 8) & 0xFF, ws, wd), mix(S & 0xFF, D & 0xFF, ws, wd));
        }
    }
}

// A fast layout as fields: red at redShift with redBits bits, and so on, each widened to 8 bits
// by replicating its top bits and narrowed again by keeping the top bits.
struct Layout {
    int redShift, redBits, greenShift, greenBits, blueBits;
};
constexpr Layout kLayout565{11, 5, 5, 6, 5};
constexpr Layout kLayout555{10, 5, 5, 5, 5};

unsigned widen(unsigned v, int bits) { return (v << (8 - bits)) | (v >> (2 * bits - 8)); }

// table[(s << bits) | d] = the output field bits of channel values s and d, in place.
std::vector<uint16_t> fieldTable(int bits, int shift, float ws, float wd)
{
    const unsigned n = 1u << bits;
    std::vector<uint16_t> table(size_t(n) * n);
    for (unsigned s = 0; s < n; ++s)
        for (unsigned d = 0; d < n; ++d) {
            unsigned v = unsigned(mix(widen(s, bits), widen(d, bits), ws, wd));
            table[(s << bits) | d] = uint16_t((v >> (8 - bits)) << shift);
        }
    return table;
}

void blendTable(Drawable* dst, Drawable* src, int W, int H, float ws, float wd, const Layout& l)
{
    const auto red = fieldTable(l.redBits, l.redShift, ws, wd);
    const auto green = fieldTable(l.greenBits, l.greenShift, ws, wd);
    const auto blue = fieldTable(l.blueBits, 0, ws, wd);
    const unsigned rm = (1u << l.redBits) - 1, gm = (1u << l.greenBits) - 1, bm = (1u << l.blueBits) - 1;
    for (int y = 0; y < H; ++y) {
        const unsigned short* in = src->getRow(y);
        unsigned short* out = dst->getRow(y);
        for (int x = 0; x < W; ++x) {
            unsigned s = in[x], d = out[x];
            unsigned r = (((s >> l.redShift) & rm) << l.redBits) | ((d >> l.redShift) & rm);
            unsigned g = (((s >> l.greenShift) & gm) << l.greenBits) | ((d >> l.greenShift) & gm);
            unsigned b = ((s & bm) << l.blueBits) | (d & bm);
            out[x] = uint16_t(red[r] | green[g] | blue[b]);
        }
    }
}

// Below this many pixels the tables cost more than they save.
constexpr long long kTableThreshold = 4096;

}  // namespace

int Bitmap::blend(Drawable* src, int, int, float srcWeight, float dstWeight)
{
    if (!src)
        return TORVIK_NO_SURFACE;
    const int W = std::min(width, src->getWidth()), H = std::min(height, src->getHeight());
    const bool lockedThis = !locked, lockedSrc = src != this && !src->isLocked();
    if (lockedThis) {
        int result = lock(1, 0);
        if (result < 0)
            return result;
    }
    if (lockedSrc) {
        int result = src->lock(1, 0);
        if (result < 0) {
            if (lockedThis)
                unlock();
            return result;
        }
    }
    const bool large = (long long)W * H >= kTableThreshold;
    if (large && pixelFormat && is565(*pixelFormat))
        blendTable(this, src, W, H, srcWeight, dstWeight, kLayout565);
    else if (large && pixelFormat && is555(*pixelFormat))
        blendTable(this, src, W, H, srcWeight, dstWeight, kLayout555);
    else if (W > 0 && H > 0)
        withConverter(this, pixelFormat.get(),
            [&](auto convert) { blendDirect(this, src, W, H, srcWeight, dstWeight, convert); });
    if (lockedSrc)
        src->unlock();
    if (lockedThis)
        unlock();
    return 0;
}
