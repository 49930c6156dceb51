// Drawing text: glyph pixels copied from the recoloured bitmap with colour 0 skipped, the
// advance, characters without glyphs, the background box, clipping, and the position form.
#include "FontFixture.h"

using namespace fonttest;

// Draws text and compares the whole target with a picture worked out in the test. SetUp paints a
// pattern on a 200 by 40 bitmap and keeps its pixels in before; expected() lays the glyph cells of
// the recoloured bitmap over that copy. A test that changes the ground under the text must update
// before first, as the background box test does. The sizes 200 and 40 are repeated as literals in
// the helper and the tests, so they must change together with the bitmap.
class DrawTextTest : public FontFixture {
protected:
    void SetUp() override
    {
        FontFixture::SetUp();
        f = font();
        ASSERT_NE(f, nullptr);
        target = bitmap(200, 40);
        paintPattern(target);
        before = pixels(target);
    }

    // What drawing `text` at (x, y) must leave: every nonzero pixel of each glyph cell over the
    // pattern, cut to the target.
    std::vector<uint16_t> expected(const char* text, int x, int y)
    {
        std::vector<uint16_t> out = before;
        const std::vector<uint16_t> colored = pixels(f->getColored());
        const int cw = f->getColored()->getWidth();
        // Reading the text as unsigned bytes keeps characters from 0x80 up at table indexes 128 to
        // 255; a signed char would give a negative index.
        for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; ++c) {
            const Glyph& g = f->getGlyphs()[*c];
            if (!hasGlyph(g))
                continue;
            for (int gy = 0; gy < g.height; ++gy)
                for (int gx = 0; gx < g.width; ++gx) {
                    // Positions stay signed until the bounds test, so pixels left of or above the
                    // target are dropped instead of wrapping round. With x = -7, columns 0 to 6 of
                    // the first glyph are lost and column 7 lands at 0.
                    const int tx = x + gx, ty = y + gy;
                    const uint16_t p = colored[size_t(g.y + gy) * cw + size_t(g.x + gx)];
                    if (p != 0 && tx >= 0 && ty >= 0 && tx < 200 && ty < 40)
                        out[size_t(ty) * 200 + size_t(tx)] = p;
                }
            // One empty column separates glyphs. Characters without a glyph skip this step, so
            // they take no room.
            x += g.width + 1;
        }
        return out;
    }

    BitmapFont* f = nullptr;
    Drawable* target = nullptr;
    std::vector<uint16_t> before;
};

TEST_F(DrawTextTest, GlyphsLandOverThePatternAndTheAdvanceIsTheWidth)
{
    const int advance = f->drawText(target, "Hello, Wg!", 3, 5, 0);
    EXPECT_EQ(advance, f->getTextWidth("Hello, Wg!", -1));
    EXPECT_GT(advance, 30);
    EXPECT_EQ(pixels(target), expected("Hello, Wg!", 3, 5));
    EXPECT_NE(pixels(target), before);
}

TEST_F(DrawTextTest, CharactersWithoutGlyphsDrawNothingAndDoNotAdvance)
{
    const char withOthers[] = {'A', '\n', 'B', '\t', char(0x80), char(0xE9), char(0xFF), 'C', 0};
    EXPECT_EQ(f->drawText(target, withOthers, 2, 2, 0), f->getTextWidth("ABC", -1));
    EXPECT_EQ(pixels(target), expected("ABC", 2, 2));
    EXPECT_EQ(f->getTextWidth(withOthers, -1), f->getTextWidth("ABC", -1));
    paintPattern(target);
    EXPECT_EQ(f->drawText(target, "\x01\x7F\x80\xFF", 2, 2, 0), 0);
    EXPECT_EQ(pixels(target), before);
}

TEST_F(DrawTextTest, EmptyAndNullTextsDrawNothingEvenWithABackground)
{
    // With a background set, a box drawn for an empty text would show up in the final comparison.
    f->setBackground(0x1234);
    EXPECT_EQ(f->drawText(target, "", 0, 0, 0), 0);
    EXPECT_EQ(f->drawText(target, nullptr, 0, 0, 0), 0);
    EXPECT_EQ(f->drawText(target, "\n\n", 0, 0, 0), 0);
    EXPECT_EQ(f->drawText(nullptr, "A", 0, 0, 0), 0);
    EXPECT_EQ(pixels(target), before);
}

TEST_F(DrawTextTest, TheBackgroundBoxIsTheTextHeightUnderTheWholeWidth)
{
    const uint16_t box = 0x001F;
    f->setBackground(box);
    const int x = 10, y = 4;
    const int w = f->drawText(target, "Ty_", x, y, 0);
    // The box is one row shorter than getHeight(), and its width is the advance that drawText
    // returned.
    const int boxHeight = f->getHeight() - 1;
    std::vector<uint16_t> want = before;
    for (int row = y; row < y + boxHeight; ++row)
        for (int col = x; col < x + w; ++col)
            want[size_t(row) * 200 + size_t(col)] = box;
    // The box becomes the ground for expected(), so it must show wherever a glyph pixel is 0.
    before = want;
    EXPECT_EQ(pixels(target), expected("Ty_", x, y));

    // noBackground leaves the pattern around the glyphs.
    paintPattern(target);
    before = pixels(target);
    f->drawText(target, "Ty_", x, y, 1);
    EXPECT_EQ(pixels(target), expected("Ty_", x, y));
}

TEST_F(DrawTextTest, TheBoxIsSkippedWhenTheTargetCannotBeLocked)
{
    f->setBackground(0x001F);
    // The failed lock costs only the box: the text is still drawn and the full advance returned.
    platform::testing::failNext("IDirectDrawSurface4::Lock", DDERR_SURFACEBUSY);
    EXPECT_EQ(f->drawText(target, "Tq", 1, 1, 0), f->getTextWidth("Tq", -1));
    EXPECT_EQ(target->isLocked(), 0);
    EXPECT_EQ(pixels(target), expected("Tq", 1, 1));
}

TEST_F(DrawTextTest, TextIsClippedToTheTargetsClipRectangle)
{
    struct Case {
        int x, y;
    };
    for (Case c : {Case{-7, 3}, Case{185, 3}, Case{20, -6}, Case{20, 33}, Case{-3, -3}, Case{199, 39}}) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        paintPattern(target);
        // Clipping does not shorten the advance. At (199, 39) only the top left pixel of the first
        // cell is still on the target.
        EXPECT_EQ(f->drawText(target, "WMW", c.x, c.y, 1), f->getTextWidth("WMW", -1));
        EXPECT_EQ(pixels(target), expected("WMW", c.x, c.y));
    }
    // Entirely off the surface, even at the ends of the coordinate range.
    for (Case c : {Case{-1000, 0}, Case{0, 5000}, Case{0x7FFFFFF0, 0x7FFFFFF0}, Case{-0x7FFFFFFF, 0}}) {
        paintPattern(target);
        // The box has to be clipped away too, not just the glyphs. The comparison uses before
        // directly, since adding glyph widths in expected() could overflow near the ends of the
        // int range.
        f->setBackground(0x0F0F);
        f->drawText(target, "WMW", c.x, c.y, 0);
        EXPECT_EQ(pixels(target), before);
    }

    // A clip rectangle inside the surface cuts the glyphs to it.
    Rect inner{5, 5, 14, 14};
    target->setClipRect(&inner);
    f->drawText(target, "MM", 0, 0, 1);
    std::vector<uint16_t> whole = expected("MM", 0, 0);
    std::vector<uint16_t> got = pixels(target);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x) {
            const size_t i = size_t(y) * 200 + size_t(x);
            // The clip rectangle includes its right and bottom edges, so 5 to 14 covers ten
            // columns and ten rows.
            const bool inside = x >= 5 && x <= 14 && y >= 5 && y <= 14;
            EXPECT_EQ(got[i], inside ? whole[i] : before[i]) << x << "," << y;
        }
}

TEST_F(DrawTextTest, ThePositionFormDrawsTheSame)
{
    const Vector2D at{12, 9};
    const int advance = f->drawText(target, "Quay", &at, 0);
    EXPECT_EQ(advance, f->getTextWidth("Quay", -1));
    EXPECT_EQ(pixels(target), expected("Quay", 12, 9));
    // A null position is accepted and gives an advance of 0.
    EXPECT_EQ(f->drawText(target, "Quay", nullptr, 0), 0);
}

TEST_F(DrawTextTest, DrawsOntoTheScreenToo)
{
    Drawable* screen = console->getScreen();
    // Nothing on the cleared screen is white, so a white pixel in the corner must come from the
    // text. From (600, 470) only 40 by 10 pixels remain before the edges.
    ASSERT_EQ(screen->clear(0x0001), 0);
    EXPECT_EQ(f->drawText(screen, "Screen", 600, 470, 0), f->getTextWidth("Screen", -1));
    std::vector<uint16_t> corner = area(screen, 600, 470, 639, 479);
    EXPECT_NE(std::count(corner.begin(), corner.end(), 0xFFFF), 0);
}
