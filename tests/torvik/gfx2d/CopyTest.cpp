// The hardware fills and copies through the DirectDraw stand-in: clear, blit and blitRaw with
// their clipping and key modes, the scaled copies, and the failures they pass on.
#include "Surfaces.h"

#include "core/DXErrorName.h"
#include "torvik/Report.h"

#include <algorithm>

namespace {

using Copy = Surfaces;

constexpr uint16_t kKey = 0xF81F;
// Neither the key nor this background can appear among the source values, which start at 0x4000,
// so a copied pixel, a copied key and an untouched pixel can be told apart.
constexpr uint16_t kPaper = 0x2222;

// Sources hold 0x4000 + 0x100 * y + x at (x, y), never the key; the keyed ones hold the key
// wherever x + y is divisible by 3.
class Copies : public Copy {
protected:
    Bitmap* source(int w, int h)
    {
        Bitmap* s = make(w, h);
        // The low byte is the column and the next one 0x40 plus the row, so a wrong pixel in a
        // failure message tells where it came from: 0x4302 is column 2, row 3.
        paint(s, [](int x, int y) { return 0x4000 + 0x100 * y + x; });
        return s;
    }
    Bitmap* keyed(int w, int h)
    {
        Bitmap* s = make(w, h);
        s->setColorKey(kKey);
        paint(s, [](int x, int y) { return (x + y) % 3 == 0 ? kKey : 0x4000 + 0x100 * y + x; });
        return s;
    }
    Bitmap* paper(int w, int h)
    {
        Bitmap* d = make(w, h);
        // Filled in full, so that a pixel written outside the expected area shows up as a
        // difference.
        paint(d, [](int, int) { return kPaper; });
        return d;
    }
};

TEST_F(Copies, BlitClipsAtTheTopLeft)
{
    Bitmap* src = source(10, 10);
    Bitmap* dst = paper(20, 20);
    // The -1, -1 corner takes the source through its last column and row. Five columns and rows
    // fall off the top left, so destination (0, 0) receives source (5, 5), which is 0x4505, and
    // (4, 4) receives the last pixel (9, 9).
    EXPECT_EQ(dst->blit(src, -5, -5, 0, 0, -1, -1, 0), 0);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            uint16_t expected = x < 5 && y < 5 ? uint16_t(0x4000 + 0x100 * (y + 5) + x + 5) : kPaper;
            ASSERT_EQ(pixel(dst, x, y), expected) << x << "," << y;
        }
}

TEST_F(Copies, BlitClipsAtTheBottomRightAndToTheClip)
{
    Bitmap* src = source(10, 10);
    Bitmap* dst = paper(20, 20);
    Rect clip{2, 3, 12, 14};
    dst->setClipRect(&clip);
    // Source rectangle (1, 1)-(8, 8) at (8, 10): columns 8..12 and rows 10..14 remain.
    EXPECT_EQ(dst->blit(src, 8, 10, 1, 1, 8, 8, 0), 0);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            bool inside = x >= 8 && x <= 12 && y >= 10 && y <= 14;
            // Taking away the target position and adding the source corner gives the source pixel:
            // (8, 10) holds source (1, 1), 0x4101, and (12, 14) holds source (5, 5), 0x4505.
            uint16_t expected = inside ? uint16_t(0x4000 + 0x100 * (y - 10 + 1) + (x - 8 + 1)) : kPaper;
            ASSERT_EQ(pixel(dst, x, y), expected) << x << "," << y;
        }
}

TEST_F(Copies, BlitWithNothingLeft)
{
    Bitmap* src = source(10, 10);
    Bitmap* dst = paper(20, 20);
    // The surface ends at column 19, so a copy at 20 is the first one wholly outside; likewise the
    // next one covers columns -10..-1 and just misses column 0.
    EXPECT_EQ(dst->blit(src, 20, 0, 0, 0, -1, -1, 0), TORVIK_CLIPPED_AWAY);
    EXPECT_EQ(dst->blit(src, -10, 0, 0, 0, -1, -1, 0), TORVIK_CLIPPED_AWAY);
    EXPECT_EQ(dst->blit(src, 0, 25, 0, 0, -1, -1, 0), TORVIK_CLIPPED_AWAY);
    // Positions this far out must still be recognised as outside; a clip computation that wrapped
    // around could bring them back onto the surface.
    EXPECT_EQ(dst->blit(src, -2000000000, 2000000000, 0, 0, -1, -1, 0), TORVIK_CLIPPED_AWAY);
    // Both edges are inclusive, so a right edge one below the left one makes a clip with no pixels
    // at all.
    Rect empty{5, 5, 4, 4};
    dst->setClipRect(&empty);
    EXPECT_EQ(dst->blit(src, 0, 0, 0, 0, -1, -1, 0), TORVIK_CLIPPED_AWAY);
    EXPECT_EQ(dst->clear(0), TORVIK_CLIPPED_AWAY);
    EXPECT_EQ(dst->stretchFrom(src, nullptr), TORVIK_CLIPPED_AWAY);
    EXPECT_EQ(dst->mirrorVertical(paper(20, 20)), TORVIK_CLIPPED_AWAY);
    for (uint16_t p : pixels(dst))
        ASSERT_EQ(p, kPaper);
}

TEST_F(Copies, KeyModes)
{
    // Key mode 1 always skips the key and -1 follows the source's transparent flag. Both 0 and 2
    // copy the key even from a transparent source, so a value other than 1 and -1 counts as
    // unkeyed.
    struct Case {
        int keyMode;
        int transparent;
        bool skipsKey;
    } cases[] = {{1, 1, true}, {1, 0, true}, {-1, 1, true}, {-1, 0, false}, {0, 1, false}, {2, 1, false}};
    for (const Case& c : cases) {
        Bitmap* src = keyed(6, 5);
        src->setTransparent(c.transparent);
        for (int raw : {0, 1}) {
            Bitmap* dst = paper(6, 5);
            // Both calls cover the same 6 x 5 pixels: blitRaw takes the exclusive corner (6, 5),
            // blit the inclusive one (5, 4).
            EXPECT_EQ(raw ? dst->blitRaw(src, 0, 0, 0, 0, 6, 5, c.keyMode)
                          : dst->blit(src, 0, 0, 0, 0, 5, 4, c.keyMode),
                0);
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 6; ++x) {
                    bool key = (x + y) % 3 == 0;
                    // A skipped key leaves the paper showing, while a copied one arrives as an
                    // ordinary colour.
                    uint16_t expected = key ? (c.skipsKey ? kPaper : kKey) : uint16_t(0x4000 + 0x100 * y + x);
                    ASSERT_EQ(pixel(dst, x, y), expected)
                        << "keyMode " << c.keyMode << " transparent " << c.transparent << " raw " << raw;
                }
        }
    }
}

TEST_F(Copies, BlitRawIsExclusiveAndUnclipped)
{
    Bitmap* src = source(8, 8);
    Bitmap* dst = paper(10, 10);
    Rect clip{0, 0, 1, 1};
    dst->setClipRect(&clip);
    // The corner (5, 5) is exclusive, so source columns 2..4 and rows 3..4 land on columns 4..6
    // and rows 5..6. Destination (4, 5) thus holds source (2, 3), 0x4302.
    EXPECT_EQ(dst->blitRaw(src, 4, 5, 2, 3, 5, 5, 0), 0);  // 3 x 2 pixels, outside the clip
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            bool inside = x >= 4 && x < 7 && y >= 5 && y < 7;
            uint16_t expected = inside ? uint16_t(0x4000 + 0x100 * (y - 5 + 3) + (x - 4 + 2)) : kPaper;
            ASSERT_EQ(pixel(dst, x, y), expected) << x << "," << y;
        }
}

// The source rectangle is not checked by the library: the platform refuses one that reaches
// outside the source, and the copy passes that on with its warning.
TEST_F(Copies, SourceRectangleOutsideTheSourceIsRefused)
{
    setDebugLevel(1);
    Bitmap* src = source(8, 8);
    Bitmap* dst = paper(40, 40);
    // The rectangle is 17 x 17 and fits on the 40 x 40 destination, so clipping takes nothing away
    // and it reaches the platform still too large for the 8 x 8 source.
    int result = dst->blit(src, 0, 0, 4, 4, 20, 20, 0);
    // Failing DirectDraw codes are negative. The test does not fix which one comes back, only that
    // the result, the last result and the logged warning agree.
    EXPECT_LT(result, 0);
    EXPECT_EQ(dst->getLastResult(), result);
    for (uint16_t p : pixels(dst))
        ASSERT_EQ(p, kPaper);
    std::vector<std::string> log = logLines();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), std::to_string(result) + " Warning: " + getDXErrorName(result));
    setDebugLevel(0);
}

// A locked source offers no surface: the platform refuses the copy, and the fast copy logs it.
TEST_F(Copies, LockedOrMissingSourceCopiesNothing)
{
    setDebugLevel(1);
    Bitmap* src = source(4, 4);
    Bitmap* dst = paper(4, 4);
    ASSERT_EQ(src->lock(0, 0), 0);
    // The lock on the source stays in place for both copies below, and the destination itself is
    // free, so the error comes from the source alone.
    EXPECT_EQ(dst->blit(src, 0, 0, 0, 0, -1, -1, 0), DDERR_INVALIDPARAMS);
    EXPECT_EQ(logLines().back(), std::to_string(DDERR_INVALIDPARAMS) + " Warning: DDERR_INVALIDPARAMS");
    Rect part{0, 0, 1, 1};
    EXPECT_EQ(dst->stretchBlit(&part, src, nullptr, 0), DDERR_INVALIDPARAMS);
    EXPECT_EQ(dst->blit(nullptr, 0, 0, 0, 0, -1, -1, 0), TORVIK_NO_SURFACE);
    ASSERT_EQ(src->unlock(), 0);
    setDebugLevel(0);
    // The roles change: the source is unlocked and the destination locked, and each operation must
    // now return the library's own code for that.
    ASSERT_EQ(dst->lock(0, 0), 0);
    Rect all{0, 0, 3, 3};
    EXPECT_EQ(dst->stretchBlitRaw(&all, src, nullptr, 0), TORVIK_LOCKED);
    EXPECT_EQ(dst->stretchBlit(&all, src, nullptr, 0), TORVIK_LOCKED);
    EXPECT_EQ(dst->clear(0), TORVIK_LOCKED);
    EXPECT_EQ(dst->stretchFrom(src, nullptr), TORVIK_LOCKED);
    EXPECT_EQ(dst->mirrorHorizontal(src), TORVIK_LOCKED);
    EXPECT_EQ(dst->rotate(src, 90), TORVIK_LOCKED);
    ASSERT_EQ(dst->unlock(), 0);
    // Checked once at the end for all the refused calls above, including the clear, whose colour 0
    // would differ from the paper.
    for (uint16_t p : pixels(dst))
        ASSERT_EQ(p, kPaper);
}

TEST_F(Copies, ClearFillsTheClipRectangle)
{
    Bitmap* dst = paper(30, 20);
    Rect clip{3, 4, 9, 15};
    dst->setClipRect(&clip);
    EXPECT_EQ(dst->clear(0xBEEF), 0);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) {
            // The clip's last column 9 and last row 15 are filled as well, since its edges are
            // inclusive.
            bool inside = x >= 3 && x <= 9 && y >= 4 && y <= 15;
            ASSERT_EQ(pixel(dst, x, y), inside ? 0xBEEF : kPaper) << x << "," << y;
        }
    // A clip reaching outside the surface fills what of it lies on the surface.
    Rect wide{-10, 10, 100, 100};
    dst->setClipRect(&wide);
    EXPECT_EQ(dst->clear(0x1234), 0);
    // Clipped to the surface, the fill covers columns 0..29 and rows 10..19. Two of its corners
    // are checked, and then the pixel just above it, which the first clip did not touch either.
    EXPECT_EQ(pixel(dst, 0, 10), 0x1234);
    EXPECT_EQ(pixel(dst, 29, 19), 0x1234);
    EXPECT_EQ(pixel(dst, 29, 9), kPaper);
}

TEST_F(Copies, BlitClipReachingOutsideTheSurface)
{
    Bitmap* src = source(10, 10);
    Bitmap* dst = paper(12, 12);
    Rect wide{-50, -50, 50, 50};
    dst->setClipRect(&wide);
    // The clip is larger than the surface, so the surface edges must do the cutting. Source
    // columns 3..9 land on 0..6 and rows 0..5 on 6..11; (0, 6) shows source (3, 0) and (6, 11)
    // shows source (9, 5).
    EXPECT_EQ(dst->blit(src, -3, 6, 0, 0, -1, -1, 0), 0);
    EXPECT_EQ(pixel(dst, 0, 6), 0x4000 + 3);
    EXPECT_EQ(pixel(dst, 6, 11), 0x4000 + 0x100 * 5 + 9);
    EXPECT_EQ(pixel(dst, 7, 11), kPaper);
}

TEST_F(Copies, StretchBlitScalesIntoTheClip)
{
    Bitmap* src = source(4, 4);
    Bitmap* dst = paper(8, 8);
    // Inclusive corners, so this is the full 8 x 8 surface, and each source pixel becomes a 2 x 2
    // block.
    Rect whole{0, 0, 7, 7};
    EXPECT_EQ(dst->stretchBlit(&whole, src, nullptr, 0), 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(pixel(dst, x, y), 0x4000 + 0x100 * (y / 2) + x / 2) << x << "," << y;

    // Twice the size, centred: a quarter of the source is cut away on each side.
    Bitmap* big = paper(8, 8);
    Rect over{-4, -4, 11, 11};
    EXPECT_EQ(big->stretchBlit(&over, src, nullptr, 0), 0);
    // The 16 x 16 target makes each source pixel 4 x 4, and the 4 pixels cut off at the left and
    // top are one source pixel each way. So (0, 0) shows source (1, 1) and (7, 7) shows source (2,
    // 2).
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(pixel(big, x, y), 0x4000 + 0x100 * (1 + y / 4) + 1 + x / 4) << x << "," << y;

    // Only the horizontal edges are reversed; one empty direction is enough to leave nothing to
    // draw.
    Rect empty{3, 3, 2, 5};
    EXPECT_EQ(dst->stretchBlit(&empty, src, nullptr, 0), TORVIK_CLIPPED_AWAY);
    Rect away{20, 20, 30, 30};
    EXPECT_EQ(dst->stretchBlit(&away, src, nullptr, 0), TORVIK_CLIPPED_AWAY);
}

TEST_F(Copies, StretchBlitHonoursTheKey)
{
    Bitmap* src = keyed(3, 3);
    Bitmap* dst = paper(6, 6);
    Rect whole{0, 0, 5, 5};
    EXPECT_EQ(dst->stretchBlit(&whole, src, nullptr, 1), 0);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            int sx = x / 2, sy = y / 2;
            // In the 3 x 3 source the key sits at (0, 0), (2, 1) and (1, 2). Each of these becomes
            // a 2 x 2 block where the paper must survive.
            uint16_t expected = (sx + sy) % 3 == 0 ? kPaper : uint16_t(0x4000 + 0x100 * sy + sx);
            ASSERT_EQ(pixel(dst, x, y), expected) << x << "," << y;
        }
}

TEST_F(Copies, StretchBlitRawTakesEmptyRectanglesAsWholeSurfaces)
{
    Bitmap* src = source(5, 5);
    Bitmap* dst = paper(10, 5);
    // Rejected by stretchBlit as clipped away, a rectangle like this means the whole surface to
    // the raw version, just as a null pointer does.
    Rect empty{1, 1, 0, 0};
    EXPECT_EQ(dst->stretchBlitRaw(&empty, src, &empty, 0), 0);
    EXPECT_EQ(dst->stretchBlitRaw(nullptr, src, nullptr, 0), 0);
    for (int x = 0; x < 10; ++x)
        ASSERT_EQ(pixel(dst, x, 4), 0x4000 + 0x100 * 4 + x / 2);
}

// Average of four pixels as the halving computes it.
uint16_t average565(uint16_t a, uint16_t b, uint16_t c, uint16_t d)
{
    // Widens a channel to 8 bits by repeating its top bits below, so that full stays full: 31 in 5
    // bits gives 248 | 7 = 255, and 63 in 6 bits gives 252 | 3 = 255.
    auto ch = [](uint16_t p, int shift, int bits) {
        unsigned v = (p >> shift) & ((1u << bits) - 1);
        return int((v << (8 - bits)) | (v >> (2 * bits - 8)));
    };
    // The four widened values are averaged with the fraction dropped. Red values of 31, 31, 0 and
    // 0 give 510 / 4 = 127, which is cut back to 15 when packed.
    int r = (ch(a, 11, 5) + ch(b, 11, 5) + ch(c, 11, 5) + ch(d, 11, 5)) / 4;
    int g = (ch(a, 5, 6) + ch(b, 5, 6) + ch(c, 5, 6) + ch(d, 5, 6)) / 4;
    int bl = (ch(a, 0, 5) + ch(b, 0, 5) + ch(c, 0, 5) + ch(d, 0, 5)) / 4;
    return uint16_t(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (bl >> 3));
}

TEST_F(Copies, StretchFromHalvesByAveraging)
{
    Bitmap* src = make(200, 100);
    paintPattern(src);
    // The source is read into memory once, since the expected values need four reads for each
    // destination pixel.
    std::vector<uint16_t> s = pixels(src);
    Bitmap* dst = paper(100, 50);
    EXPECT_EQ(dst->stretchFrom(src, nullptr), 0);
    // The averaging works on locked pixels, so both locks must have been given back by the time it
    // returns.
    EXPECT_EQ(dst->isLocked(), 0);
    EXPECT_EQ(src->isLocked(), 0);
    std::vector<uint16_t> d = pixels(dst);
    int differ = 0;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 100; ++x) {
            auto at = [&](int sx, int sy) { return s[size_t(sy) * 200 + size_t(sx)]; };
            uint16_t expected = average565(
                at(2 * x, 2 * y), at(2 * x + 1, 2 * y), at(2 * x, 2 * y + 1), at(2 * x + 1, 2 * y + 1));
            ASSERT_EQ(d[size_t(y) * 100 + size_t(x)], expected) << x << "," << y;
            // Counts the pixels where the average differs from the block's top left pixel. Without
            // enough of these among the 5000, a nearest sample would pass the comparison too.
            differ += expected != at(2 * x, 2 * y);
        }
    EXPECT_GT(differ, 1000);  // the average is not a sample
}

TEST_F(Copies, StretchFromPartOfTheSourceHalves)
{
    Bitmap* src = make(64, 64);
    paintPattern(src);
    std::vector<uint16_t> s = pixels(src);
    Bitmap* dst = paper(8, 4);
    // Inclusive corners make this 16 x 8 pixels, exactly twice the destination each way, so the
    // halving applies to a part of the source as well.
    Rect part{10, 20, 25, 27};
    EXPECT_EQ(dst->stretchFrom(src, &part), 0);
    auto at = [&](int sx, int sy) { return s[size_t(sy) * 64 + size_t(sx)]; };
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) {
            // Blocks are counted from the rectangle's corner, not the source's: (0, 0) averages
            // columns 10..11 and rows 20..21, and (7, 3) averages columns 24..25 and rows 26..27.
            int sx = 10 + 2 * x, sy = 20 + 2 * y;
            ASSERT_EQ(
                pixel(dst, x, y), average565(at(sx, sy), at(sx + 1, sy), at(sx, sy + 1), at(sx + 1, sy + 1)));
        }
}

TEST_F(Copies, StretchFromOtherwiseSamplesNearest)
{
    Bitmap* src = make(200, 100);
    paintPattern(src);
    std::vector<uint16_t> s = pixels(src);
    Bitmap* dst = paper(150, 50);
    EXPECT_EQ(dst->stretchFrom(src, nullptr), 0);
    // Only the height is halved, the width shrinks by 4 / 3, so no averaging takes place. The
    // positions are truncated: x = 149 gives 198.67 and reads column 198.
    const double fx = 200.0 / 150, fy = 100.0 / 50;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 150; ++x)
            ASSERT_EQ(pixel(dst, x, y), s[size_t(int(y * fy)) * 200 + size_t(int(x * fx))]) << x << "," << y;
}

// The source rectangle of stretchFrom is not checked by the library: the platform refuses one
// that reaches outside the source, and nothing is drawn.
TEST_F(Copies, StretchFromBeyondTheSourceIsRefused)
{
    Bitmap* src = source(8, 8);
    Bitmap* dst = paper(4, 4);
    Rect beyond{4, 4, 11, 11};
    // The size asks for a halving, but this error is not the lack of stretch support that leads to
    // the software scale, so it is returned as it is.
    EXPECT_EQ(dst->stretchFrom(src, &beyond), DDERR_INVALIDRECT);
    EXPECT_EQ(dst->getLastResult(), DDERR_INVALIDRECT);
    for (uint16_t p : pixels(dst))
        ASSERT_EQ(p, kPaper);
}

}  // namespace

namespace {

// With scaling "hardware" the platform scales stretchFrom itself, by nearest sample: the
// software average runs only when the platform cannot.
TEST_F(Copies, StretchFromWithScalingHardware)
{
    platform::testing::DisplayDriverSettings driver = platform::testing::primaryDriver();
    // Turned on in a copy of the current settings, which takes effect only when handed to
    // useDriver.
    driver.stretch = true;
    useDriver(driver);
    Bitmap* src = make(20, 10);
    paintPattern(src);
    std::vector<uint16_t> s = pixels(src);
    Bitmap* dst = paper(10, 5);
    EXPECT_EQ(dst->stretchFrom(src, nullptr), 0);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(pixel(dst, x, y), s[size_t(2 * y) * 20 + size_t(2 * x)]) << x << "," << y;
}

}  // namespace

namespace {

// A copy between two lost surfaces restores the source and then the destination before it
// repeats; the whole-surface scale restores only its own surface, so a lost source stays lost.
TEST_F(Copies, LostSurfacesOfACopy)
{
    Bitmap* src = source(8, 8);
    Bitmap* dst = paper(8, 8);
    platform::testing::loseAllSurfaces();
    EXPECT_EQ(dst->blit(src, 0, 0, 0, 0, -1, -1, 0), 0);
    // The source was not painted again after the loss, so its pixels outlive a loss and restore on
    // this test platform. A program on real DirectDraw has to redraw them.
    EXPECT_EQ(pixel(dst, 7, 7), 0x4000 + 0x100 * 7 + 7);

    platform::testing::loseAllSurfaces();
    Rect whole{0, 0, 7, 7};
    EXPECT_EQ(dst->stretchBlit(&whole, src, nullptr, 0), 0);

    platform::testing::loseAllSurfaces();
    EXPECT_EQ(dst->clear(0x3333), 0);
    EXPECT_EQ(pixel(dst, 3, 3), 0x3333);

    platform::testing::loseAllSurfaces();
    // The destination is restored and the call repeated, but the repeat meets the source, still
    // lost, and that second answer is returned. The two checks below show which of them was
    // restored.
    EXPECT_EQ(dst->stretchFrom(src, nullptr), DDERR_SURFACELOST);
    EXPECT_EQ(src->getSurface()->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(dst->getSurface()->IsLost(), DD_OK);

    platform::testing::loseAllSurfaces();
    EXPECT_EQ(dst->mirrorHorizontal(src), DDERR_SURFACELOST);
    EXPECT_EQ(src->getSurface()->IsLost(), DDERR_SURFACELOST);
    // Once the source is restored too, the copy goes through (in software here).
    EXPECT_EQ(src->getSurface()->Restore(), DD_OK);
    EXPECT_EQ(dst->mirrorHorizontal(src), 0);
    // Mirrored left to right, so the first column shows the last one of the source, column 7.
    EXPECT_EQ(pixel(dst, 0, 0), 0x4000 + 7);
}

// A layout other than the two fast ones converts through the generic format, in the software
// scale and the blend alike.
TEST_F(Copies, GenericLayoutThroughTheSoftwarePaths)
{
    const Masks k444{0x0F00, 0x00F0, 0x000F};
    Bitmap* src = make(8, 4, k444);
    // The mask keeps the top four bits clear, because no channel of this layout uses them.
    paint(src, [](int x, int y) { return (x * 0x123 + y * 0x456) & 0x0FFF; });
    std::vector<uint16_t> s = pixels(src);
    Bitmap* dst = make(4, 2, k444);
    ASSERT_EQ(dst->stretchFrom(src, nullptr), 0);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            int sum[3] = {0, 0, 0};
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    uint16_t p = s[size_t(2 * y + dy) * 8 + size_t(2 * x + dx)];
                    for (int c = 0; c < 3; ++c) {
                        // Shifts of 8, 4 and 0 pick red, green and blue in turn.
                        int v = (p >> (8 - 4 * c)) & 0xF;
                        // Repeating the four bits widens the channel to 8 bits, so 0xF becomes
                        // 0xFF and 0x8 becomes 0x88.
                        sum[c] += v << 4 | v;
                    }
                }
            // The division comes before the shift: channels of 15, 15, 0 and 0 sum to 510, average
            // to 127 and come back as 7.
            uint16_t expected = uint16_t((sum[0] / 4 >> 4) << 8 | (sum[1] / 4 >> 4) << 4 | (sum[2] / 4 >> 4));
            ASSERT_EQ(pixel(dst, x, y), expected) << x << "," << y;
        }

    Bitmap* a = make(3, 1, k444);
    Bitmap* b = make(3, 1, k444);
    // Full red, green and blue in pixels 0, 1 and 2, so a channel that is swapped or mixed with
    // its neighbour shows up in the results.
    paint(a, [](int x, int) { return 0x0F00 >> (4 * x); });
    paint(b, [](int, int) { return 0x0888; });
    ASSERT_EQ(b->blend(a, 0, 0, 0.5f, 0.5f), 0);
    // 0xFF * 0.5 + 0x88 * 0.5 = 195 -> 0xC; 0x00 * 0.5 + 0x88 * 0.5 = 68 -> 0x4.
    EXPECT_EQ(pixel(b, 0, 0), 0x0C44);
    EXPECT_EQ(pixel(b, 1, 0), 0x04C4);
    EXPECT_EQ(pixel(b, 2, 0), 0x044C);
}

}  // namespace
