// Keyed copies against a pixel-by-pixel reference: sources whose rows are clear, opaque, a few
// stretches of every length, and scattered pixels, copied whole and through windows of every
// kind, in 16- and 32-bit layouts, at each kernel level; and the source's cached stretches
// following every way its pixels or its key can change.
#include "DirectDrawFixture.h"
#include "KernelLevels.h"

#include "platform/gdi.h"

#include <random>

namespace {

// Copies a made-up sprite with a colour key and compares the whole destination with a simple model
// of the result. `sprite` builds the source, `putPixels` and `pixelsOf` move pixels through a
// lock, and `expectCopy` works out each expected pixel from the arrays held in memory, never from
// the surfaces. One pair of tests runs windows through BltFast and Blt; another changes the source
// step by step, and its array must be changed alike before each check. The last copies a surface
// onto itself.
constexpr int srcW = 150, srcH = 40, dstW = 200, dstH = 50;

// Rows are copied one at a time because the pitch may be wider than the pixels; the result is
// packed tight. The checks are EXPECT, since ASSERT cannot be used in a function that returns a
// value.
template <typename Pixel> std::vector<Pixel> pixelsOf(IDirectDrawSurface4* s)
{
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    EXPECT_EQ(s->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr), DD_OK);
    std::vector<Pixel> out(static_cast<size_t>(desc.dwWidth) * desc.dwHeight);
    for (DWORD y = 0; y < desc.dwHeight; ++y)
        std::memcpy(&out[y * desc.dwWidth], static_cast<uint8_t*>(desc.lpSurface) + y * desc.lPitch,
            desc.dwWidth * sizeof(Pixel));
    EXPECT_EQ(s->Unlock(nullptr), DD_OK);
    return out;
}

// `pixels` must hold width times height items, packed without padding. A failed ASSERT leaves only
// this helper, and the caller goes on.
template <typename Pixel> void putPixels(IDirectDrawSurface4* s, const std::vector<Pixel>& pixels)
{
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    ASSERT_EQ(s->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    for (DWORD y = 0; y < desc.dwHeight; ++y)
        std::memcpy(static_cast<uint8_t*>(desc.lpSurface) + y * desc.lPitch, &pixels[y * desc.dwWidth],
            desc.dwWidth * sizeof(Pixel));
    ASSERT_EQ(s->Unlock(nullptr), DD_OK);
}

// Rows of every kind a keyed copy tells apart: all key, no key, stretches of lengths 1 to 70
// between gaps of 1 to 5, single pixels at either edge, and scattered pixels.
template <typename Pixel> std::vector<Pixel> sprite(Pixel key)
{
    // Everything starts as key, so the branches below write only opaque pixels and row 0 is clear
    // by being left alone.
    std::vector<Pixel> p(static_cast<size_t>(srcW) * srcH, key);
    // The seed is fixed, so the scattered rows are the same on every run.
    std::mt19937 random(5);
    int length = 1;
    for (int y = 0; y < srcH; ++y) {
        Pixel* row = &p[static_cast<size_t>(y) * srcW];
        // Gives each position its own value, from 0x0100 to 256 + 39 * 150 + 149 = 6255. None
        // equals a key used in these tests, and a pixel copied from the wrong place shows up.
        auto opaque = [&](int x) { return static_cast<Pixel>(0x0100 + y * srcW + x); };
        if (y == 0)
            continue;
        if (y == 1 || y == srcH - 1) {
            for (int x = 0; x < srcW; ++x)
                row[x] = opaque(x);
        } else if (y == 2) {
            row[0] = opaque(0);
        } else if (y == 3) {
            row[srcW - 1] = opaque(srcW - 1);
        } else if (y % 7 == 0) {
            for (int x = 0; x < srcW; ++x)
                if (random() % 2)
                    row[x] = opaque(x);
        } else {
            // `length` carries over from row to row and goes back to 1 after 70. Row 4, the first
            // to come here, starts at x = 1: one pixel, a gap of 2, pixels 4 and 5, a gap of 1,
            // then 7 to 9. A stretch cut off by the right edge still counts.
            for (int x = y % 3; x < srcW;) {
                for (int n = 0; n < length && x < srcW; ++n, ++x)
                    row[x] = opaque(x);
                length = length % 70 + 1;
                x += 1 + (x + y) % 5;
            }
        }
    }
    return p;
}

// The reference: a destination pixel maps back to `from.left + dx - x`, so with a window from 5
// placed at 20, column 20 reads source column 5. Pixels outside the window, and those whose source
// is the key, must keep their value from `before`. Five mismatches at most are printed, but all
// are counted.
template <typename Pixel>
void expectCopy(const std::vector<Pixel>& before, const std::vector<Pixel>& src, const RECT& from, int x,
    int y, Pixel key, const std::vector<Pixel>& after, const char* what)
{
    int mismatches = 0;
    for (int dy = 0; dy < dstH; ++dy)
        for (int dx = 0; dx < dstW; ++dx) {
            size_t at = static_cast<size_t>(dy) * dstW + dx;
            Pixel want = before[at];
            int sx = from.left + dx - x, sy = from.top + dy - y;
            if (sx >= from.left && sx < from.right && sy >= from.top && sy < from.bottom) {
                Pixel s = src[static_cast<size_t>(sy) * srcW + sx];
                if (s != key)
                    want = s;
            }
            if (after[at] != want && ++mismatches <= 5)
                ADD_FAILURE() << what << ": (" << dx << ", " << dy << ") is " << after[at] << ", not "
                              << want;
        }
    EXPECT_EQ(mismatches, 0) << what;
}

}  // namespace

class KeyedCopyTest : public testsupport::AtEachKernelLevel<DirectDrawFixture> {
protected:
    // `Pixel` must match the depth of `format`, as the helpers copy rows by its size.
    template <typename Pixel> void copiesMatchTheReference(const DDPIXELFORMAT* format, Pixel key)
    {
        IDirectDrawSurface4* src = surface(srcW, srcH, DDSCAPS_OFFSCREENPLAIN, format);
        IDirectDrawSurface4* dst = surface(dstW, dstH, DDSCAPS_OFFSCREENPLAIN, format);
        ASSERT_TRUE(src && dst);
        std::vector<Pixel> pixels = sprite<Pixel>(key);
        putPixels(src, pixels);
        setKey(src, key);
        // The 10000 background values all differ, even after wrapping in 16 bits, because 7 is
        // odd. A destination pixel moved or taken from a neighbour is therefore noticed.
        std::vector<Pixel> background(static_cast<size_t>(dstW) * dstH);
        for (size_t i = 0; i < background.size(); ++i)
            background[i] = static_cast<Pixel>(0x8000 + i * 7);

        // Whole rows, then windows cut on each side, narrow enough to be compared pixel by
        // pixel, and wide enough to be cut out of the stretches.
        const RECT windows[] = {{0, 0, srcW, srcH}, {5, 0, srcW, srcH}, {0, 0, 120, srcH}, {0, 7, srcW, 33},
            {1, 1, srcW - 1, srcH - 1}, {40, 3, 60, 30}, {10, 0, 80, srcH}, {33, 2, 34, 38}, {70, 0, 149, 40},
            {0, 39, srcW, 40}};
        int x = 3;
        for (const RECT& from : windows) {
            // The background is put back before each copy, or pixels left by the previous one
            // could hide a fault in this one.
            putPixels(dst, background);
            RECT r = from;
            ASSERT_EQ(dst->BltFast(static_cast<DWORD>(x), 4, src, &r, DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT),
                DD_OK);
            expectCopy(background, pixels, from, x, 4, key, pixelsOf<Pixel>(dst), "BltFast");

            putPixels(dst, background);
            // The same size as the window, so Blt does not scale and must give the same result as
            // BltFast.
            RECT to{x, 4, x + (from.right - from.left), 4 + (from.bottom - from.top)};
            ASSERT_EQ(dst->Blt(&to, src, &r, DDBLT_KEYSRC | DDBLT_WAIT, nullptr), DD_OK);
            expectCopy(background, pixels, from, x, 4, key, pixelsOf<Pixel>(dst), "Blt");
            // Varies the destination column: 3, 20, 37, 14 and so on. It stays below 40, so even
            // the full 150 columns end by 189, inside the 200 of the destination, and nothing is
            // clipped.
            x = (x + 17) % 40;
        }
    }
};

TEST_P(KeyedCopyTest, SixteenBitCopiesMatchTheReference)
{
    copiesMatchTheReference<uint16_t>(nullptr, 0xF81F);
}

TEST_P(KeyedCopyTest, ThirtyTwoBitCopiesMatchTheReference)
{
    // Despite the helper's name this asks for 32 bits, with eight per colour.
    DDPIXELFORMAT f = format16(0xFF0000, 0x00FF00, 0x0000FF, 32);
    copiesMatchTheReference<uint32_t>(&f, 0x00FF00FF);
}

TEST_P(KeyedCopyTest, CachedStretchesFollowEveryWriteToTheSource)
{
    const uint16_t key = 1;
    IDirectDrawSurface4* src = surface(srcW, srcH);
    IDirectDrawSurface4* dst = surface(dstW, dstH);
    IDirectDrawSurface4* other = pattern(srcW, srcH);
    std::vector<uint16_t> pixels = sprite<uint16_t>(key);
    write(src, pixels);
    setKey(src, key);
    const std::vector<uint16_t> background(static_cast<size_t>(dstW) * dstH, 0x5555);
    const RECT whole{0, 0, srcW, srcH};
    // Captures by reference, so it compares with `pixels` as they are at the call; each step has
    // to update that array first.
    auto copyAndCheck = [&](const char* what) {
        write(dst, background);
        ASSERT_EQ(dst->BltFast(0, 0, src, nullptr, DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT), DD_OK);
        expectCopy<uint16_t>(background, pixels, whole, 0, 0, key, read(dst), what);
    };
    // Copies once before any change, so that stretches worked out now would be out of date in the
    // later steps if they were kept.
    copyAndCheck("first copy");

    // Through a lock.
    pixels[2 * srcW + 10] = 0x0ABC;
    // Row 1 was wholly opaque and gets a gap, while row 2 had only its first pixel and gains
    // another.
    pixels[1 * srcW + 20] = key;
    write(src, pixels);
    copyAndCheck("after a lock");

    // Through a device context.
    HDC dc = nullptr;
    ASSERT_EQ(src->GetDC(&dc), DD_OK);
    // Row 0 was all key, so white, 0xFFFF in 16 bits, becomes its first opaque pixel.
    SetPixel(dc, 0, 0, 0x00FFFFFF);
    ASSERT_EQ(src->ReleaseDC(dc), DD_OK);
    pixels[0] = 0xFFFF;
    copyAndCheck("after a device context");

    // Through a colour fill.
    DDBLTFX f = fx();
    // Filling with the key itself turns rows 5 to 8 clear, so stretches kept from before would
    // still copy there.
    f.dwFillColor = key;
    RECT band{0, 5, srcW, 9};
    ASSERT_EQ(src->Blt(&band, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &f), DD_OK);
    for (int y = 5; y < 9; ++y)
        for (int x = 0; x < srcW; ++x)
            pixels[static_cast<size_t>(y) * srcW + x] = key;
    copyAndCheck("after a fill");

    // Through copies into it, plain and scaled.
    RECT block{0, 0, 30, 6};
    // No key flag, so every pixel is written. The block's first pixel is 0 * 256 + 0 + 1 = 1, the
    // key, so the copy also opens a clear spot at (100, 20).
    ASSERT_EQ(src->BltFast(100, 20, other, &block, DDBLTFAST_WAIT), DD_OK);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 30; ++x)
            pixels[static_cast<size_t>(20 + y) * srcW + 100 + x] = static_cast<uint16_t>(y * 256 + x + 1);
    copyAndCheck("after a copy into it");
    RECT to{0, 30, 20, 34}, from{0, 0, 10, 2};
    // Ten by two pixels become twenty by four, so each source pixel covers a two by two square,
    // which is why the expected values halve `x` and `y`.
    ASSERT_EQ(src->Blt(&to, other, &from, DDBLT_WAIT, nullptr), DD_OK);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 20; ++x)
            pixels[static_cast<size_t>(30 + y) * srcW + x] = static_cast<uint16_t>((y / 2) * 256 + x / 2 + 1);
    copyAndCheck("after a scaled copy into it");

    // A new key.
    setKey(src, 0x5555);
    write(dst, background);
    ASSERT_EQ(dst->BltFast(0, 0, src, nullptr, DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT), DD_OK);
    expectCopy<uint16_t>(background, pixels, whole, 0, 0, 0x5555, read(dst), "after a new key");
}

TEST_P(KeyedCopyTest, KeyedCopyWithinOneSurfaceReadsTheSourceAsItWas)
{
    IDirectDrawSurface4* s = surface(srcW, srcH);
    std::vector<uint16_t> pixels = sprite<uint16_t>(1);
    write(s, pixels);
    setKey(s, 1);
    RECT from{0, 0, 100, 30};
    // Source and destination overlap, shifted right and down. A plain top-down copy would write
    // row 1, all opaque, over row 6 before row 6 had been read.
    ASSERT_EQ(s->BltFast(7, 5, s, &from, DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT), DD_OK);
    auto after = read(s);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 100; ++x) {
            uint16_t was = pixels[static_cast<size_t>(y) * srcW + x];
            // Where the source was key, the destination keeps its own earlier pixel, so both
            // values come from the array saved before the copy.
            uint16_t under = pixels[static_cast<size_t>(y + 5) * srcW + x + 7];
            ASSERT_EQ(after[static_cast<size_t>(y + 5) * srcW + x + 7], was != 1 ? was : under)
                << x << "," << y;
        }
}

TORVIK_AT_EACH_KERNEL_LEVEL(KeyedCopyTest);
