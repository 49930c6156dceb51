// Pixel kernels of the blitter: fills, copies, scaling and effects (keyed copies are in KeyedCopy.cpp).
// The row kernels are built per kernel level and picked once per operation (platform/dispatch.h).
#include "ddraw/Raster.h"

#include "ddraw/Moves.h"
#include "ddraw/PixelFormat.h"
#include "platform/dispatch.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace platform::ddraw {

namespace {

using Vec16 = uint16_t __attribute__((vector_size(32)));
using Vec32 = uint32_t __attribute__((vector_size(32)));

// The row kernels: one body each, always inlined into a build per kernel level.
inline __attribute__((always_inline)) void fillRow16(uint16_t* d, size_t n, uint16_t c)
{
    // Adding a scalar to a zero vector puts it in all 16 lanes. For n = 35, two vector stores
    // cover 32 pixels and the loop after them writes the last 3.
    Vec16 v = {};
    v += c;
    size_t i = 0;
    for (; i + 16 <= n; i += 16)
        std::memcpy(d + i, &v, sizeof v);
    for (; i < n; ++i)
        d[i] = c;
}

inline __attribute__((always_inline)) void fillRow32(uint32_t* d, size_t n, uint32_t c)
{
    Vec32 v = {};
    v += c;
    size_t i = 0;
    // Eight 32-bit lanes fill one 32-byte vector; memcpy is used for the store because d need not
    // be aligned to 32 bytes.
    for (; i + 8 <= n; i += 8)
        std::memcpy(d + i, &v, sizeof v);
    for (; i < n; ++i)
        d[i] = c;
}

// Each source pixel twice: the common exact 2× enlargement.
inline __attribute__((always_inline)) void doubleRow16(uint16_t* d, const uint16_t* s, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        uint32_t p = s[i];
        // 0x1234 becomes 0x12341234, so one four-byte store writes both copies. n counts source
        // pixels, and the destination needs room for 2n.
        p |= p << 16;
        std::memcpy(d + 2 * i, &p, 4);
    }
}

void fillRow16Sse2(uint16_t* d, size_t n, uint16_t c) { fillRow16(d, n, c); }
// The target attribute makes the inlined body use AVX2 instructions, so this build may run only on
// processors that have them; callers therefore go through the kernel family and not to it
// directly.
__attribute__((target("avx2"))) void fillRow16Avx2(uint16_t* d, size_t n, uint16_t c) { fillRow16(d, n, c); }
void fillRow32Sse2(uint32_t* d, size_t n, uint32_t c) { fillRow32(d, n, c); }
__attribute__((target("avx2"))) void fillRow32Avx2(uint32_t* d, size_t n, uint32_t c) { fillRow32(d, n, c); }
void doubleRow16Sse2(uint16_t* d, const uint16_t* s, size_t n) { doubleRow16(d, s, n); }
__attribute__((target("avx2"))) void doubleRow16Avx2(uint16_t* d, const uint16_t* s, size_t n)
{
    doubleRow16(d, s, n);
}

constexpr dispatch::Family<void (*)(uint16_t*, size_t, uint16_t)> fillRow16Kernels{
    fillRow16Sse2, fillRow16Avx2};
constexpr dispatch::Family<void (*)(uint32_t*, size_t, uint32_t)> fillRow32Kernels{
    fillRow32Sse2, fillRow32Avx2};
constexpr dispatch::Family<void (*)(uint16_t*, const uint16_t*, size_t)> doubleRow16Kernels{
    doubleRow16Sse2, doubleRow16Avx2};

// Large blocks go to the processor's string store, as memset does: it writes whole cache lines
// without reading them first, which vector stores into lines not in the cache cannot.
constexpr size_t stringStoreBytes = 2048;

// `bytes` bytes of the 8-byte `pattern` (a pixel repeated), the tail cut from its start.
void fillBlock(uint8_t* d, size_t bytes, uint64_t pattern)
{
    size_t words = bytes / 8;
#if defined(__x86_64__)
    // The instruction advances its destination register and counts the other down to zero. Both
    // are declared as in-out operands, and a copy of d is handed over so that d still marks the
    // start for the tail.
    uint8_t* end = d;
    asm volatile("rep stosq" : "+D"(end), "+c"(words) : "a"(pattern) : "memory");
#else
    for (size_t i = 0; i < words; ++i)
        std::memcpy(d + i * 8, &pattern, 8);
#endif
    // The word count is computed afresh because the string store has used up `words`. For 2054
    // bytes, 256 words are stored and 6 bytes remain; the pattern still lines up there, as pixels
    // of 2 or 4 bytes divide 8 evenly.
    std::memcpy(d + bytes / 8 * 8, &pattern, bytes % 8);
}

template <typename Pixel>
void gatherRow(Pixel* d, const Pixel* s, const int32_t* xs, size_t n)
{
    // The indices count from the start of the source row, so s must point at column 0 and not at
    // the rectangle's left edge.
    for (size_t i = 0; i < n; ++i)
        d[i] = s[xs[i]];
}

template <typename Pixel>
void gatherRowKeyed(Pixel* d, const Pixel* s, const int32_t* xs, size_t n, Pixel key)
{
    for (size_t i = 0; i < n; ++i) {
        Pixel p = s[xs[i]];
        // A key pixel is skipped without a write, which leaves what the destination already
        // showed.
        if (p != key)
            d[i] = p;
    }
}

// Rows of a sprite's width: inline moves cost less than a call per row.
constexpr size_t narrowRowBytes = 256;

template <int Bytes>
inline __attribute__((always_inline)) void copyNarrow(
    uint8_t* d, ptrdiff_t dstPitch, const uint8_t* s, ptrdiff_t srcPitch, size_t rowBytes, int rows)
{
    // moveBytes needs at least 2 bytes, which a row of one 16-bit pixel just meets. Source and
    // destination must not overlap, since a longer row is moved in several steps that could
    // overwrite bytes still to be read.
    for (int row = 0; row < rows; ++row, d += dstPitch, s += srcPitch)
        moves::moveBytes<Bytes>(d, s, rowBytes);
}

__attribute__((target("avx2"))) void copyNarrowAvx2(
    uint8_t* d, ptrdiff_t dstPitch, const uint8_t* s, ptrdiff_t srcPitch, size_t rowBytes, int rows)
{
    copyNarrow<32>(d, dstPitch, s, srcPitch, rowBytes, rows);
}

void copyNarrowSse2(uint8_t* d, ptrdiff_t dstPitch, const uint8_t* s, ptrdiff_t srcPitch, size_t rowBytes, int rows)
{
    copyNarrow<16>(d, dstPitch, s, srcPitch, rowBytes, rows);
}

constexpr dispatch::Family<void (*)(uint8_t*, ptrdiff_t, const uint8_t*, ptrdiff_t, size_t, int)>
    copyNarrowKernels{copyNarrowSse2, copyNarrowAvx2};

// Source column (or row) of each destination column: left + x × width / count.
std::vector<int32_t>& sampleTable(int left, int width, int count)
{
    // The table is shared by all calls on a thread: the returned reference holds its contents only
    // until the next call.
    thread_local std::vector<int32_t> table;
    table.resize(static_cast<size_t>(count));
    // Left 10, width 4 and count 8 give 10, 10, 11, 11, 12, 12, 13, 13. As i stays below count,
    // the result never reaches left + width; the product is taken in 64 bits so that large sizes
    // do not overflow.
    for (int i = 0; i < count; ++i)
        table[i] = left + static_cast<int32_t>(static_cast<int64_t>(i) * width / count);
    return table;
}

}  // namespace

void fillRect(const RenderTarget& dst, const RECT& r, uint32_t pixel)
{
    int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0)
        return;
    int bpp = dst.bytesPerPixel;
    // A full-width fill also covers the row padding: one run over the whole block.
    bool whole = r.left == 0 && w == dst.width && dst.pitch % bpp == 0;
    // With a pitch of 1344 bytes, 640 × 480 pixels of 16 bits become one run of 672 × 480. This
    // also writes the padding after the last row, so the memory must extend to the full pitch
    // there.
    size_t rowPixels = whole ? static_cast<size_t>(dst.pitch / bpp) * h : static_cast<size_t>(w);
    int rows = whole ? 1 : h;
    auto fill16 = dispatch::pick(fillRow16Kernels);
    auto fill32 = dispatch::pick(fillRow32Kernels);
    for (int y = 0; y < rows; ++y) {
        uint8_t* d = dst.at(r.left, r.top + y);
        switch (bpp) {
        // A colour whose two bytes are equal, such as 0x0000 or 0xFFFF, is a plain byte fill. In
        // the block fill the pixel is cut to 16 bits before the multiplication, since higher bits
        // would spill into the neighbouring copies: 0x1234 becomes 0x1234123412341234.
        case 2:
            if ((pixel & 0xFF) == ((pixel >> 8) & 0xFF))
                std::memset(d, static_cast<int>(pixel & 0xFF), rowPixels * 2);
            else if (rowPixels * 2 >= stringStoreBytes)
                fillBlock(d, rowPixels * 2, (pixel & 0xFFFFu) * 0x0001000100010001ull);
            else
                fill16(reinterpret_cast<uint16_t*>(d), rowPixels, static_cast<uint16_t>(pixel));
            break;
        case 4:
            if (rowPixels * 4 >= stringStoreBytes)
                fillBlock(d, rowPixels * 4, pixel * 0x0000000100000001ull);
            else
                fill32(reinterpret_cast<uint32_t*>(d), rowPixels, pixel);
            break;
        default:
            for (size_t i = 0; i < rowPixels; ++i)
                storePixel(d + i * bpp, bpp, pixel);
            break;
        }
    }
}

void copyRect(const RenderTarget& dst, int x, int y, const RenderTarget& src, const RECT& from)
{
    int w = from.right - from.left, h = from.bottom - from.top;
    if (w <= 0 || h <= 0)
        return;
    // The destination's pixel size is used for both sides, so the two targets must share one
    // layout. Nothing is clipped here; both rectangles must already lie inside their targets.
    size_t rowBytes = static_cast<size_t>(w) * dst.bytesPerPixel;
    const uint8_t* s = src.at(from.left, from.top);
    uint8_t* d = dst.at(x, y);
    bool sameMemory = dst.bits == src.bits;
    if (!sameMemory && dst.pitch == src.pitch && x == 0 && from.left == 0 && w == dst.width && w == src.width) {
        // Equal pitches let the padding between rows be copied along, but the last row ends at its
        // pixels so that nothing beyond them is touched.
        std::memcpy(d, s, static_cast<size_t>(dst.pitch) * (h - 1) + rowBytes);
        return;
    }
    // Moving down within one surface goes from the bottom row up, because the top rows would
    // otherwise overwrite source rows not yet read. Moving up or sideways uses the top-down loop
    // at the end, where memmove copes with overlap inside a row.
    if (sameMemory && y > from.top) {
        for (int row = h - 1; row >= 0; --row)
            std::memmove(d + static_cast<ptrdiff_t>(row) * dst.pitch, s + static_cast<ptrdiff_t>(row) * src.pitch,
                rowBytes);
        return;
    }
    if (!sameMemory && rowBytes <= narrowRowBytes) {
        dispatch::pick(copyNarrowKernels)(d, dst.pitch, s, src.pitch, rowBytes, h);
        return;
    }
    for (int row = 0; row < h; ++row) {
        uint8_t* dr = d + static_cast<ptrdiff_t>(row) * dst.pitch;
        const uint8_t* sr = s + static_cast<ptrdiff_t>(row) * src.pitch;
        if (sameMemory)
            std::memmove(dr, sr, rowBytes);
        else
            std::memcpy(dr, sr, rowBytes);
    }
}

void stretchRect(const RenderTarget& dst, const RECT& to, const RenderTarget& src, const RECT& from,
    bool keyed, uint32_t key)
{
    int dw = to.right - to.left, dh = to.bottom - to.top;
    int sw = from.right - from.left, sh = from.bottom - from.top;
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0)
        return;
    int bpp = dst.bytesPerPixel;
    std::vector<int32_t>& xs = sampleTable(from.left, sw, dw);
    // Only the width has to double, as rows are repeated separately. The table would give left + i
    // / 2 here, which is exactly what writing each pixel twice produces.
    bool doubling = bpp == 2 && !keyed && dw == 2 * sw;
    auto doubleRow = dispatch::pick(doubleRow16Kernels);
    size_t rowBytes = static_cast<size_t>(dw) * bpp;
    int previous = -1;
    for (int y = 0; y < dh; ++y) {
        int sy = from.top + static_cast<int>(static_cast<int64_t>(y) * sh / dh);
        uint8_t* d = dst.at(to.left, to.top + y);
        // When enlarging vertically, several rows share one source row, and the finished row above
        // is copied instead of being sampled again. A keyed row cannot be reused this way, because
        // its gaps show the destination's own pixels, which differ from row to row.
        if (sy == previous && !keyed) {
            std::memcpy(d, d - dst.pitch, rowBytes);
            continue;
        }
        previous = sy;
        const uint8_t* s = src.at(0, sy);
        if (doubling) {
            // This path bypasses the table, whose entries already include from.left, and so has to
            // add it itself.
            doubleRow(reinterpret_cast<uint16_t*>(d), reinterpret_cast<const uint16_t*>(s) + from.left,
                static_cast<size_t>(sw));
            continue;
        }
        switch (bpp) {
        case 2:
            if (keyed)
                gatherRowKeyed(reinterpret_cast<uint16_t*>(d), reinterpret_cast<const uint16_t*>(s), xs.data(),
                    xs.size(), static_cast<uint16_t>(key));
            else
                gatherRow(reinterpret_cast<uint16_t*>(d), reinterpret_cast<const uint16_t*>(s), xs.data(), xs.size());
            break;
        case 4:
            if (keyed)
                gatherRowKeyed(reinterpret_cast<uint32_t*>(d), reinterpret_cast<const uint32_t*>(s), xs.data(),
                    xs.size(), key);
            else
                gatherRow(reinterpret_cast<uint32_t*>(d), reinterpret_cast<const uint32_t*>(s), xs.data(), xs.size());
            break;
        default:
            for (size_t i = 0; i < xs.size(); ++i) {
                uint32_t p = loadPixel(s + static_cast<ptrdiff_t>(xs[i]) * bpp, bpp);
                // The comparison takes the whole 32-bit key, so for three-byte pixels its top byte
                // must be zero for any pixel to match.
                if (!keyed || p != key)
                    storePixel(d + i * bpp, bpp, p);
            }
            break;
        }
    }
}

void transformRect(const RenderTarget& dst, const RECT& to, const RenderTarget& src, const RECT& from,
    DWORD effects, bool keyed, uint32_t key)
{
    int dw = to.right - to.left, dh = to.bottom - to.top;
    int sw = from.right - from.left, sh = from.bottom - from.top;
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0)
        return;
    // If several rotation flags are set, 90 wins over 180 and 180 over 270.
    int turns = (effects & DDBLTFX_ROTATE90) ? 1 : (effects & DDBLTFX_ROTATE180) ? 2 : (effects & DDBLTFX_ROTATE270) ? 3 : 0;
    bool quarter = turns % 2 == 1;
    // The picture before the turn has the destination's size, or its transpose.
    int pw = quarter ? dh : dw, ph = quarter ? dw : dh;
    int bpp = dst.bytesPerPixel;
    for (int y = 0; y < dh; ++y) {
        for (int x = 0; x < dw; ++x) {
            // Undo the clockwise turn: destination (x, y) shows picture (u, v).
            int u = x, v = y;
            // For a quarter turn into 3 × 2 pixels the picture is 2 × 3: destination (0, 0) gives
            // u = 0 and v = 2, so the picture's bottom left corner lands at the top left.
            switch (turns) {
            case 1: u = y; v = dw - 1 - x; break;
            case 2: u = dw - 1 - x; v = dh - 1 - y; break;
            case 3: u = dh - 1 - y; v = x; break;
            default: break;
            }
            // The mirrors are undone after the turn, which means that the picture is mirrored
            // first and then turned. They therefore use the picture's own size, pw and ph, and not
            // the destination's.
            if (effects & DDBLTFX_MIRRORLEFTRIGHT)
                u = pw - 1 - u;
            if (effects & DDBLTFX_MIRRORUPDOWN)
                v = ph - 1 - v;
            // Scaling comes last, from picture to source coordinates: with sw = 8 and pw = 4, u =
            // 3 reads column 6 of the rectangle.
            int sx = from.left + static_cast<int>(static_cast<int64_t>(u) * sw / pw);
            int sy = from.top + static_cast<int>(static_cast<int64_t>(v) * sh / ph);
            uint32_t p = loadPixel(src.at(sx, sy), bpp);
            if (!keyed || p != key)
                storePixel(dst.at(to.left + x, to.top + y), bpp, p);
        }
    }
}

void rotateFree(const RenderTarget& dst, const RECT& to, const RenderTarget& src, const RECT& from,
    DWORD hundredths, uint32_t outside)
{
    int dw = to.right - to.left, dh = to.bottom - to.top;
    int sw = from.right - from.left, sh = from.bottom - from.top;
    // The angle comes in hundredths of a degree, so 4500 is 45 degrees, and is converted to
    // radians for sin and cos.
    double a = static_cast<double>(hundredths) / 100.0 * 3.14159265358979323846 / 180.0;
    double s = std::sin(a), c = std::cos(a);
    int cx = dw / 2, cy = dh / 2, scx = sw / 2, scy = sh / 2;
    int bpp = dst.bytesPerPixel;
    for (int y = 0; y < dh; ++y) {
        for (int x = 0; x < dw; ++x) {
            int dx = x - cx, dy = y - cy;
            // Each destination pixel is turned back around the centre to find its source, which
            // leaves no holes as turning source pixels forward could. At 9000 a pixel 10 to the
            // right of the centre reads 10 rows above the source centre, so positive angles turn
            // the picture clockwise. There is no scaling.
            int sx = scx + static_cast<int>(dx * c + dy * s);
            int sy = scy + static_cast<int>(dy * c - dx * s);
            uint32_t p = outside;
            // Turned corners fall outside the source rectangle and take the `outside` colour; the
            // test is against the rectangle, not the surface, so neighbouring pictures on the same
            // surface do not show.
            if (sx >= 0 && sy >= 0 && sx < sw && sy < sh)
                p = loadPixel(src.at(from.left + sx, from.top + sy), bpp);
            storePixel(dst.at(to.left + x, to.top + y), bpp, p);
        }
    }
}

}  // namespace platform::ddraw
