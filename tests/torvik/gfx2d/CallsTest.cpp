// The exact platform calls behind the copies, seen through a scripted destination surface: the
// rectangles, flags and effects of each call, the retries after a refused effect or a lost
// surface, and the software paths taken when the platform refuses to scale or mirror.
#include "Surfaces.h"

#include "torvik/Report.h"

namespace {

using Calls = Surfaces;

constexpr uint16_t kKey = 0xF81F;

// Compares the four edges. The expected RECTs have exclusive right and bottom edges, while the
// library's Rect includes them, so they are one larger there.
bool same(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(Calls, ClearIsOneColourFill)
{
    // makeScripted sets s to the surface behind the bitmap; it records each call and hands out the
    // scripted answers in order, succeeding once they are used up.
    ScriptedSurface* s;
    Bitmap* b = makeScripted(20, 10, s);
    // Columns 2..7 and rows 3..8 inclusive, which becomes the RECT 2, 3, 8, 9 in the call.
    Rect clip{2, 3, 7, 8};
    b->setClipRect(&clip);
    EXPECT_EQ(b->clear(0xABCD), 0);
    ASSERT_EQ(s->blts.size(), 1u);
    const BltCall& c = s->blts[0];
    ASSERT_TRUE(c.dest);
    EXPECT_TRUE(same(*c.dest, RECT{2, 3, 8, 9}));
    EXPECT_EQ(c.source, nullptr);
    EXPECT_EQ(c.flags, DDBLT_COLORFILL | DDBLT_WAIT);
    ASSERT_TRUE(c.fx);
    // DirectDraw wants dwSize filled in with the size of the effects structure, which is 100 bytes
    // in its 32-bit form.
    EXPECT_EQ(c.fx->dwSize, 100u);
    EXPECT_EQ(c.fx->dwFillColor, 0xABCDu);
}

TEST_F(Calls, StretchBlitRawTriesTheArithmeticEffectFirst)
{
    ScriptedSurface* s;
    Bitmap* b = makeScripted(16, 16, s);
    Bitmap* src = make(4, 4);
    Rect to{1, 2, 8, 9}, from{0, 0, 1, 1};
    // One refusal is scripted, so the first Blt fails and the second, without an effect, succeeds.
    s->bltAnswers = {DDERR_NOSTRETCHHW};
    EXPECT_EQ(b->stretchBlitRaw(&to, src, &from, 1), 0);
    ASSERT_EQ(s->blts.size(), 2u);
    EXPECT_EQ(s->blts[0].flags, DDBLT_WAIT | DDBLT_KEYSRC | DDBLT_DDFX);
    ASSERT_TRUE(s->blts[0].fx);
    EXPECT_EQ(s->blts[0].fx->dwDDFX, DDBLTFX_ARITHSTRETCHY);
    EXPECT_TRUE(same(*s->blts[0].dest, RECT{1, 2, 9, 10}));
    EXPECT_TRUE(same(*s->blts[0].sourceRect, RECT{0, 0, 2, 2}));
    EXPECT_EQ(s->blts[1].flags, DDBLT_WAIT | DDBLT_KEYSRC);
    EXPECT_TRUE(same(*s->blts[1].dest, RECT{1, 2, 9, 10}));
    // The refused first try leaves no trace: the last result is that of the call that worked.
    EXPECT_EQ(b->getLastResult(), 0);
    // Another refusal is passed on.
    s->bltAnswers = {DDERR_INVALIDRECT};
    EXPECT_EQ(b->stretchBlitRaw(&to, src, &from, 0), DDERR_INVALIDRECT);
    // Two calls from before and one new one: only the missing stretch support leads to a second
    // try without the effect.
    EXPECT_EQ(s->blts.size(), 3u);
}

TEST_F(Calls, MirrorAndRotationEffects)
{
    struct Case {
        int op;  // 0 left-right, 1 top-bottom, 2 rotate
        int degrees;
        // Quarter turns are asked for by an effect flag. Other angles go into dwRotationAngle in
        // hundredths of a degree, so 45 becomes 4500, and -30 becomes -3000 wrapped into the
        // unsigned DWORD.
        DWORD flags, effect, angle;
    } cases[] = {
        {0, 0, DDBLT_WAIT | DDBLT_DDFX, DDBLTFX_MIRRORLEFTRIGHT, 0},
        {1, 0, DDBLT_WAIT | DDBLT_DDFX, DDBLTFX_MIRRORUPDOWN, 0},
        {2, 90, DDBLT_WAIT | DDBLT_DDFX, DDBLTFX_ROTATE90, 0},
        {2, 180, DDBLT_WAIT | DDBLT_DDFX, DDBLTFX_ROTATE180, 0},
        {2, 270, DDBLT_WAIT | DDBLT_DDFX, DDBLTFX_ROTATE270, 0},
        {2, 45, DDBLT_WAIT | DDBLT_ROTATIONANGLE, 0, 4500},
        {2, -30, DDBLT_WAIT | DDBLT_ROTATIONANGLE, 0, DWORD(-3000)},
    };
    for (const Case& c : cases) {
        ScriptedSurface* s;
        Bitmap* b = makeScripted(8, 8, s);
        Bitmap* src = make(8, 8);
        int result = c.op == 0 ? b->mirrorHorizontal(src)
            : c.op == 1        ? b->mirrorVertical(src)
                               : b->rotate(src, c.degrees);
        EXPECT_EQ(result, 0) << c.op << " " << c.degrees;  // the software version ran
        // The platform is asked exactly once; the fallback does not go through Blt again.
        ASSERT_EQ(s->blts.size(), 1u);
        const BltCall& call = s->blts[0];
        // Null rectangles stand for the whole surface in Blt, so no clipped or converted rectangle
        // may turn up here.
        EXPECT_FALSE(call.dest);
        EXPECT_FALSE(call.sourceRect);
        EXPECT_EQ(call.source, src->getSurface());
        EXPECT_EQ(call.flags, c.flags) << c.op << " " << c.degrees;
        EXPECT_EQ(call.fx->dwDDFX, c.effect);
        EXPECT_EQ(call.fx->dwRotationAngle, c.angle);
    }
}

TEST_F(Calls, StretchFromCopiesTheSourceRectangleOverTheWholeSurface)
{
    ScriptedSurface* s;
    Bitmap* b = makeScripted(10, 10, s);
    Bitmap* src = make(10, 10);
    paintPattern(src);
    Rect from{0, 0, 9, 9};
    EXPECT_EQ(b->stretchFrom(src, &from), 0);  // same size: the platform copies
    ASSERT_EQ(s->blts.size(), 1u);
    EXPECT_FALSE(s->blts[0].dest);
    EXPECT_TRUE(same(*s->blts[0].sourceRect, RECT{0, 0, 10, 10}));
    EXPECT_EQ(s->blts[0].flags, DDBLT_WAIT | DDBLT_DDFX);
    // The effect flag is set but names no effect, so the call is a plain copy.
    EXPECT_EQ(s->blts[0].fx->dwDDFX, 0u);
    EXPECT_EQ(pixels(b), pixels(src));
}

// Through the software scale, a source rectangle reaching past the source samples the key
// there instead of reading outside the source, even when its size asks for a halving.
TEST_F(Calls, SoftwareScaleNeverReadsPastTheSource)
{
    ScriptedSurface* s;
    Bitmap* b = makeScripted(4, 4, s);
    Bitmap* src = make(8, 8);
    src->setColorKey(kKey);
    paint(src, [](int x, int y) { return 0x4000 + 0x100 * y + x; });
    Rect beyond{4, 4, 11, 11};
    // This answer is what sends stretchFrom to the software scale; without it the platform would
    // be left to judge the rectangle.
    s->bltAnswers = {DDERR_NOSTRETCHHW};
    EXPECT_EQ(b->stretchFrom(src, &beyond), 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            // Eight source pixels go onto four, a step of 2 from 4: x = 0, 1, 2, 3 samples columns
            // 4, 6, 8, 10. Columns 8 and 10 lie past the 8-pixel source and yield the key. The
            // expected values are single samples, not averages.
            int sx = 4 + 2 * x, sy = 4 + 2 * y;
            uint16_t expected = sx < 8 && sy < 8 ? uint16_t(0x4000 + 0x100 * sy + sx) : kKey;
            ASSERT_EQ(pixel(b, x, y), expected) << x << "," << y;
        }
    // Left of the source too.
    Rect left{-2, 0, 5, 7};
    s->bltAnswers = {DDERR_NOSTRETCHHW};
    EXPECT_EQ(b->stretchFrom(src, &left), 0);
    EXPECT_EQ(pixel(b, 0, 0), kKey);
    // The rectangle starts at -2, so x = 0 samples column -2 and gets the key, while x = 1 samples
    // column 0.
    EXPECT_EQ(pixel(b, 1, 0), 0x4000);
}

TEST_F(Calls, LostDestinationIsRestoredAndTheCallRepeatedOnce)
{
    struct Case {
        const char* name;
        int (*op)(Bitmap*, Bitmap*);
        // True where the operation goes through BltFast instead of Blt, which decides the answers
        // to script and the calls to count.
        bool fast;
    } cases[] = {
        {"clear", [](Bitmap* b, Bitmap*) { return b->clear(5); }, false},
        {"blit", [](Bitmap* b, Bitmap* src) { return b->blit(src, 0, 0, 0, 0, -1, -1, 0); }, true},
        {"stretchBlit",
            [](Bitmap* b, Bitmap* src) {
                Rect r{0, 0, 7, 7};
                return b->stretchBlit(&r, src, nullptr, 0);
            },
            false},
        {"stretchFrom", [](Bitmap* b, Bitmap* src) { return b->stretchFrom(src, nullptr); }, false},
        {"mirror", [](Bitmap* b, Bitmap* src) { return b->mirrorVertical(src); }, false},
    };
    for (const Case& c : cases) {
        ScriptedSurface* s;
        Bitmap* b = makeScripted(8, 8, s);
        Bitmap* src = make(8, 8);
        (c.fast ? s->bltFastAnswers : s->bltAnswers) = {DDERR_SURFACELOST};
        // The first call reports the loss, the surface is restored, and the repeat has no scripted
        // answer left and succeeds.
        EXPECT_EQ(c.op(b, src), 0) << c.name;
        EXPECT_EQ(s->restores, 1) << c.name;
        EXPECT_EQ((c.fast ? s->bltFasts : s->blts).size(), 2u) << c.name;

        // Lost again on the repeat: the second answer is final.
        (c.fast ? s->bltFastAnswers : s->bltAnswers) = {DDERR_SURFACELOST, DDERR_SURFACELOST};
        EXPECT_EQ(c.op(b, src), DDERR_SURFACELOST) << c.name;
        EXPECT_EQ(b->getLastResult(), DDERR_SURFACELOST) << c.name;
        // The count was 1 before this round, so the second loss triggered no further restore.
        EXPECT_EQ(s->restores, 2) << c.name;

        // A failed restore: no repeat.
        size_t calls = (c.fast ? s->bltFasts : s->blts).size();
        (c.fast ? s->bltFastAnswers : s->bltAnswers) = {DDERR_SURFACELOST};
        s->restoreAnswers = {DDERR_GENERIC};
        // The caller gets the loss reported by the copy, not the error of the failed restore.
        EXPECT_EQ(c.op(b, src), DDERR_SURFACELOST) << c.name;
        EXPECT_EQ((c.fast ? s->bltFasts : s->blts).size(), calls + 1) << c.name;
    }
}

TEST_F(Calls, FailedFastCopyIsLoggedAsAWarning)
{
    setDebugLevel(1);
    ScriptedSurface* s;
    Bitmap* b = makeScripted(8, 8, s);
    Bitmap* src = make(8, 8);
    s->bltFastAnswers = {DDERR_SURFACEBUSY};
    EXPECT_EQ(b->blitRaw(src, 0, 0, 0, 0, 8, 8, 0), DDERR_SURFACEBUSY);
    std::vector<std::string> log = logLines();
    ASSERT_EQ(log.size(), 2u);  // the banner, then the warning
    EXPECT_EQ(log[1], std::to_string(DDERR_SURFACEBUSY) + " Warning: DDERR_SURFACEBUSY");
    setDebugLevel(0);
    // The earlier answer was used up, so the failure has to be scripted again for the copy to have
    // something to log.
    s->bltFastAnswers = {DDERR_SURFACEBUSY};
    b->blitRaw(src, 0, 0, 0, 0, 8, 8, 0);
    // The log is cumulative, so an unchanged count of 2 shows that this failure added no line.
    EXPECT_EQ(logLines().size(), 2u);  // level 1 warnings only from debug level 1 up
}

TEST_F(Calls, KeyedFastCopyFlags)
{
    ScriptedSurface* s;
    Bitmap* b = makeScripted(8, 8, s);
    Bitmap* src = make(8, 8);
    EXPECT_EQ(b->blit(src, 1, 2, 0, 0, 3, 3, 1), 0);
    EXPECT_EQ(b->blit(src, 1, 2, 0, 0, 3, 3, 0), 0);
    // Key mode -1 follows the source's transparent flag, so clearing it must give the same flags
    // as key mode 0.
    src->setTransparent(0);
    EXPECT_EQ(b->blit(src, 1, 2, 0, 0, 3, 3, -1), 0);
    ASSERT_EQ(s->bltFasts.size(), 3u);
    EXPECT_EQ(s->bltFasts[0].flags, DDBLTFAST_WAIT | DDBLTFAST_SRCCOLORKEY);
    EXPECT_EQ(s->bltFasts[1].flags, DDBLTFAST_WAIT);
    EXPECT_EQ(s->bltFasts[2].flags, DDBLTFAST_WAIT);
    // BltFast takes a position and no destination size, so only the left and top of the recorded
    // rectangle are compared.
    EXPECT_EQ(s->bltFasts[0].dest->left, 1);
    EXPECT_EQ(s->bltFasts[0].dest->top, 2);
    EXPECT_TRUE(same(*s->bltFasts[0].sourceRect, RECT{0, 0, 4, 4}));
}

}  // namespace
