// The weighted blend: every pixel against the per-channel formula, in both fast layouts, over
// small areas and large ones (which take another path), and the lock states it leaves.
#include "Surfaces.h"

#include "gfx2d/PixelFormats.h"

#include <memory>

namespace {

using Blend = Surfaces;

// Turns a weighted sum into a channel value: the fraction is dropped towards zero and the rest is
// held to 0..255, so 127.5 gives 127, -127.5 gives 0 and 663 gives 255.
int channel(long double v)
{
    long long t = (long long)v;  // truncation first, then the clamp
    return int(t < 0 ? 0 : t > 255 ? 255 : t);
}

// The blend of one pixel pair by the formula, through a reference format.
uint16_t expectedMix(PixelFormat& f, uint16_t s, uint16_t d, float ws, float wd)
{
    // splitColor keeps red in bits 16..23, green in 8..15 and blue in 0..7, hence the shifts 16, 8
    // and 0 below.
    unsigned long S = f.splitColor(s), D = f.splitColor(d);
    auto mix = [&](int shift) {
        // In long double the sum is not rounded to float first; a sum rounded up to a whole number
        // would truncate to a value one too high.
        return channel((long double)((S >> shift) & 0xFF) * ws + (long double)((D >> shift) & 0xFF) * wd);
    };
    return f.makeColor(mix(16), mix(8), mix(0));
}

TEST_F(Blend, EveryPixelFollowsTheFormula)
{
    // Weights 1.7 and 0.9 push bright pairs past 255, and -0.5 with 1.5 takes a bright source over
    // a dark destination below 0, so both ends of the clamp are reached.
    struct Case {
        Masks masks;
        int w, h;
        float ws, wd;
    } cases[] = {
        {k565, 7, 5, 0.5f, 0.5f},
        {k565, 120, 90, 0.5f, 0.5f},
        {k565, 120, 90, 1.7f, 0.9f},
        {k565, 64, 64, 0.25f, 0.75f},
        {k555, 9, 9, 0.3f, 0.6f},
        {k555, 100, 100, 0.3f, 0.6f},
        {k555, 80, 80, -0.5f, 1.5f},
        {k565, 100, 50, 1.0f, 0.0f},
        {k565, 70, 70, 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        Bitmap* src = make(c.w, c.h, c.masks);
        Bitmap* dst = make(c.w, c.h, c.masks);
        paintPattern(src, 0x1357);
        paint(dst, [](int x, int y) { return (x * 7919 + y * 104729) & 0xFFFF; });
        // Both are read before the blend, which overwrites the destination values the formula
        // needs.
        std::vector<uint16_t> s = pixels(src), d = pixels(dst);
        // The 3 and 4 shift nothing: the check below pairs source and destination pixels of the
        // same index.
        EXPECT_EQ(dst->blend(src, 3, 4, c.ws, c.wd), 0);
        std::vector<uint16_t> out = pixels(dst);
        std::unique_ptr<PixelFormat> f(newPixelFormat(c.masks.red, c.masks.green, c.masks.blue));
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ(out[i], expectedMix(*f, s[i], d[i], c.ws, c.wd))
                << c.w << "x" << c.h << " weights " << c.ws << "/" << c.wd << " at " << i;
    }
}

TEST_F(Blend, EvenMixAndBrightening)
{
    Bitmap* src = make(2, 1);
    Bitmap* dst = make(2, 1);
    paint(src, [&](int x, int) { return x ? src->makeColor(200, 200, 200) : src->makeColor(255, 0, 0); });
    paint(dst, [&](int x, int) { return x ? dst->makeColor(200, 200, 200) : dst->makeColor(0, 0, 255); });
    EXPECT_EQ(dst->blend(src, 0, 0, 0.5f, 0.5f), 0);
    EXPECT_EQ(dst->splitColor(pixel(dst, 0, 0)), 0x007B007Bul);  // 255 / 2 = 127 -> 5 bits: 0x7B
    // This blend starts from the result of the first one. Pixel 1 is still near 200 in each
    // channel, so 200 * 2 + 200 * 2 lands far above 255 and clamps to white.
    EXPECT_EQ(dst->blend(src, 0, 0, 2.0f, 2.0f), 0);
    EXPECT_EQ(dst->splitColor(pixel(dst, 1, 0)), 0x00FFFFFFul);
}

TEST_F(Blend, CoversTheTopLeftOverlap)
{
    Bitmap* src = make(5, 8);
    Bitmap* dst = make(8, 5);
    paint(src, [](int, int) { return 0xFFFF; });
    paint(dst, [](int, int) { return 0x0000; });
    EXPECT_EQ(dst->blend(src, 0, 0, 1.0f, 0.0f), 0);
    // The overlap is 5 x 5, the smaller width and the smaller height; columns 5..7 have no source
    // pixel and stay 0.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(pixel(dst, x, y), x < 5 ? 0xFFFF : 0x0000) << x << "," << y;
}

TEST_F(Blend, LeavesTheLockStatesAsFound)
{
    Bitmap* src = make(4, 4);
    Bitmap* dst = make(4, 4);
    ASSERT_EQ(dst->lock(0, 0), 0);
    EXPECT_EQ(dst->blend(src, 0, 0, 0.5f, 0.5f), 0);
    EXPECT_EQ(dst->isLocked(), 1);
    EXPECT_EQ(src->isLocked(), 0);
    ASSERT_EQ(dst->unlock(), 0);
    ASSERT_EQ(src->lock(1, 0), 0);
    EXPECT_EQ(dst->blend(src, 0, 0, 0.5f, 0.5f), 0);
    EXPECT_EQ(dst->isLocked(), 0);
    EXPECT_EQ(src->isLocked(), 1);
    ASSERT_EQ(src->unlock(), 0);
    // With itself: every pixel mixed with itself.
    paintPattern(dst);
    std::vector<uint16_t> before = pixels(dst);
    // Source and destination are one surface here, and v * 0.5 + v * 0.5 is exactly v, so no pixel
    // may change.
    EXPECT_EQ(dst->blend(dst, 0, 0, 0.5f, 0.5f), 0);
    EXPECT_EQ(pixels(dst), before);
    EXPECT_EQ(dst->blend(nullptr, 0, 0, 0.5f, 0.5f), TORVIK_NO_SURFACE);
}

TEST_F(Blend, FailedLockIsReturned)
{
    Bitmap* src = make(4, 4);
    Bitmap* dst = make(4, 4);
    platform::testing::failNext("IDirectDrawSurface4::Lock", DDERR_OUTOFMEMORY);
    EXPECT_EQ(dst->blend(src, 0, 0, 0.5f, 0.5f), DDERR_OUTOFMEMORY);
    EXPECT_EQ(dst->isLocked(), 0);
    EXPECT_EQ(src->isLocked(), 0);
}

}  // namespace
