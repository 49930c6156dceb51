// The copy that skips a source colour key, the hot path of every sprite program. A source's
// rows are scanned once per version of its pixels into stretches of opaque pixels (PixelBuffer's
// key runs); each row is then copied as its kind asks: skipped, copied whole, copied stretch by
// stretch with inline fixed-size moves (no call per stretch), or compared pixel by pixel with
// vector selects when its stretches are too short to pay. Narrow copies (a glyph out of a font's
// strip) skip the scan and compare directly. The kernels are built for each kernel level and
// picked once per copy (platform/dispatch.h).
#include "ddraw/Moves.h"
#include "ddraw/PixelFormat.h"
#include "ddraw/Raster.h"
#include "platform/dispatch.h"

#include <algorithm>

namespace platform::ddraw {

namespace {

using moves::movePixels;
using moves::selectPixels;

// One keyed copy: `rows` rows of `w` pixels from column `left`, row `top` of the source.
struct Job {
    uint8_t* dst;
    ptrdiff_t dstPitch;
    const uint8_t* src;
    ptrdiff_t srcPitch;
    int srcWidth;
    int left, top, w, rows;
    uint32_t key;
    const KeyRuns* runs;  // the source's stretches; a compare reads the source itself
};

template <typename Pixel, int Bytes> inline __attribute__((always_inline)) void compareRows(const Job& job)
{
    const Pixel key = static_cast<Pixel>(job.key);
    const size_t w = static_cast<size_t>(job.w);
    const ptrdiff_t dstPitch = job.dstPitch, srcPitch = job.srcPitch;
    uint8_t* drow = job.dst;
    const uint8_t* srow = job.src + job.top * srcPitch + job.left * static_cast<ptrdiff_t>(sizeof(Pixel));
    for (int row = 0; row < job.rows; ++row, drow += dstPitch, srow += srcPitch)
        selectPixels<Pixel, Bytes>(
            reinterpret_cast<Pixel*>(drow), reinterpret_cast<const Pixel*>(srow), w, key);
}

// Whole source rows: the rows' stretches and packed pixels follow one another, so the loop
// walks both straight through; an opaque row is one stretch, a clear row none.
template <typename Pixel, int Bytes> inline __attribute__((always_inline)) void copyWholeRows(const Job& job)
{
    const Pixel key = static_cast<Pixel>(job.key);
    const size_t w = static_cast<size_t>(job.w);
    const ptrdiff_t dstPitch = job.dstPitch;
    const RowRuns* info = job.runs->rows.data() + job.top;
    const RowRuns* const last = info + job.rows;
    const Span* span = job.runs->spans.data() + info->first;
    const Pixel* s = reinterpret_cast<const Pixel*>(job.runs->pixels.data() + info->at);
    uint8_t* drow = job.dst;
    for (; info != last; ++info, drow += dstPitch) {
        Pixel* d = reinterpret_cast<Pixel*>(drow);
        if (info->kind == RowRuns::mixed) {
            selectPixels<Pixel, Bytes>(d, s, w, key);
            s += w;
            continue;
        }
        for (const Span* const end = span + info->count; span != end; ++span) {
            const Span here = *span;
            d += here.skip;
            movePixels<Pixel, Bytes>(d, s, here.count);
            d += here.count;
            s += here.count;
        }
    }
}

// A window of the source's rows, as a clipped copy asks for.
template <typename Pixel, int Bytes> inline __attribute__((always_inline)) void copyWindow(const Job& job)
{
    const Pixel key = static_cast<Pixel>(job.key);
    const size_t w = static_cast<size_t>(job.w);
    const ptrdiff_t dstPitch = job.dstPitch, srcPitch = job.srcPitch;
    const int l = job.left, r = job.left + job.w;
    // A window of less than half the source's row would mostly step over stretches outside it.
    const bool narrow = 2 * job.w < job.srcWidth;
    const RowRuns* info = job.runs->rows.data() + job.top;
    const Span* const spans = job.runs->spans.data();
    const uint8_t* const packed = job.runs->pixels.data();
    uint8_t* drow = job.dst;
    const uint8_t* srow = job.src + job.top * srcPitch;
    for (int row = 0; row < job.rows; ++row, ++info, drow += dstPitch, srow += srcPitch) {
        Pixel* d = reinterpret_cast<Pixel*>(drow);
        const Pixel* s = reinterpret_cast<const Pixel*>(packed + info->at);
        switch (info->kind) {
        case RowRuns::clear:
            break;
        case RowRuns::opaque:
            movePixels<Pixel, Bytes>(d, s + l, w);
            break;
        case RowRuns::mixed:
            selectPixels<Pixel, Bytes>(d, s + l, w, key);
            break;
        case RowRuns::spans:
            if (narrow) {
                selectPixels<Pixel, Bytes>(d, reinterpret_cast<const Pixel*>(srow) + l, w, key);
                break;
            }
            int x = 0;
            for (const Span *span = spans + info->first, *end = span + info->count; span != end && x < r;
                 ++span) {
                x += span->skip;
                int a = std::max(x, l), b = std::min(x + span->count, r);
                if (a < b)
                    movePixels<Pixel, Bytes>(d + (a - l), s + (a - x), static_cast<size_t>(b - a));
                x += span->count;
                s += span->count;
            }
            break;
        }
    }
}

// The three ways through a copy, built for SSE2 and for AVX2; each its own function, so that
// each saves only the registers it uses.
using Kernel = void (*)(const Job&);
struct Kernels {
    Kernel compare, whole, window;
};

template <typename Pixel> __attribute__((target("avx2"))) void compareAvx2(const Job& job)
{
    compareRows<Pixel, 32>(job);
}
template <typename Pixel> __attribute__((target("avx2"))) void wholeAvx2(const Job& job)
{
    copyWholeRows<Pixel, 32>(job);
}
template <typename Pixel> __attribute__((target("avx2"))) void windowAvx2(const Job& job)
{
    copyWindow<Pixel, 32>(job);
}
template <typename Pixel> void compareSse2(const Job& job) { compareRows<Pixel, 16>(job); }
template <typename Pixel> void wholeSse2(const Job& job) { copyWholeRows<Pixel, 16>(job); }
template <typename Pixel> void windowSse2(const Job& job) { copyWindow<Pixel, 16>(job); }

template <typename Pixel>
constexpr dispatch::Family<Kernels> kernels{
    {compareSse2<Pixel>, wholeSse2<Pixel>, windowSse2<Pixel>},
    {compareAvx2<Pixel>, wholeAvx2<Pixel>, windowAvx2<Pixel>},
};

void keyedRowAny(uint8_t* d, const uint8_t* s, size_t n, int bpp, uint32_t key)
{
    for (size_t i = 0; i < n; ++i, d += bpp, s += bpp) {
        uint32_t p = loadPixel(s, bpp);
        if (p != key)
            storePixel(d, bpp, p);
    }
}

}  // namespace

void copyKeyed(const RenderTarget& dst, int x, int y, PixelBuffer& source, const RECT& from, uint32_t key)
{
    int w = from.right - from.left, h = from.bottom - from.top;
    if (w <= 0 || h <= 0)
        return;
    int bpp = dst.bytesPerPixel;
    if (bpp == 3) {
        for (int row = 0; row < h; ++row)
            keyedRowAny(dst.at(x, y + row),
                source.row(from.top + row) + static_cast<ptrdiff_t>(from.left) * bpp, static_cast<size_t>(w),
                bpp, key);
        return;
    }
    const Kernels use = dispatch::pick(bpp == 2 ? kernels<uint16_t> : kernels<uint32_t>);
    Job job{dst.at(x, y), dst.pitch, source.bits(), source.pitch(), source.width(), from.left, from.top, w, h,
        key, nullptr};
    // A narrow copy costs less compared pixel by pixel than scanned into stretches first.
    if (w <= 32)
        return use.compare(job);
    job.runs = &source.keyRuns(key);
    (from.left == 0 && w == source.width() ? use.whole : use.window)(job);
}

}  // namespace platform::ddraw
