// The screen's default font ("Arial", 10 points, made on first use) and print on every
// drawable; fonts held by the screen refuse release until the screen lets them go.
#include "FontFixture.h"

#include "torvik/Screen.h"

using namespace fonttest;

class ScreenFontTest : public FontFixture {
protected:
    // Flattens the glyph boxes into one string in glyph order, so two fonts match only with the
    // same boxes in the same sequence. A glyph at (3, 0) of 5 x 12 gives "3,0,5,12;". The
    // separators keep 1,23 apart from 12,3.
    static std::string records(BitmapFont* f)
    {
        std::string out;
        for (const Glyph& g : f->getGlyphs())
            out += std::to_string(g.x) + "," + std::to_string(g.y) + "," + std::to_string(g.width) + ","
                + std::to_string(g.height) + ";";
        return out;
    }
};

TEST_F(ScreenFontTest, TheDefaultFontIsArialAtTenPoints)
{
    Screen* screen = console->getScreen();
    Font* first = screen->getFont();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(screen->getFont(), first);
    BitmapFont* arial = font("Arial", 10, 0);
    ASSERT_NE(arial, nullptr);
    // Glyphs and mask belong to BitmapFont, and records follows the pointer unchecked, so a failed
    // cast must stop the test here.
    auto* held = dynamic_cast<BitmapFont*>(first);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(records(held), records(arial));
    // Equal boxes could still hold different letter shapes, so the mask's pixels are compared as
    // well.
    EXPECT_EQ(pixels(held->getMask()), pixels(arial->getMask()));
}

TEST_F(ScreenFontTest, TheDefaultFontOutlivesACallersRelease)
{
    Screen* screen = console->getScreen();
    Font* held = screen->getFont();
    ASSERT_NE(held, nullptr);
    // The -1 is the refusal. The pointer stays valid, which the drawing below relies on.
    EXPECT_EQ(held->release(), -1);
    EXPECT_EQ(screen->getFont(), held);
    Drawable* target = bitmap(100, 20);
    EXPECT_EQ(target->print(0, 0, "still here", 1), held->getTextWidth("still here", -1));
    // The screen gives it up when told to.
    EXPECT_EQ(screen->setFont(nullptr), 0);
}

TEST_F(ScreenFontTest, PrintDrawsWithTheScreensFontOnAnyDrawable)
{
    Screen* screen = console->getScreen();
    Drawable* a = bitmap(200, 30);
    Drawable* b = bitmap(200, 30);
    paintPattern(a);
    paintPattern(b);
    // Nothing has asked for a font yet, so this print has to bring the default one into being
    // itself.
    const int advance = a->print(4, 6, "Frame 16 ms", 0);
    ASSERT_NE(screen->getFont(), nullptr);
    EXPECT_EQ(advance, screen->getFont()->getTextWidth("Frame 16 ms", -1));
    EXPECT_EQ(screen->getFont()->drawText(b, "Frame 16 ms", 4, 6, 0), advance);
    EXPECT_EQ(pixels(a), pixels(b));

    // noBackground is passed on.
    screen->getFont()->setBackground(0x001F);
    // Both bitmaps start again from the same pattern, so a difference can only come from this
    // print.
    paintPattern(a);
    paintPattern(b);
    a->print(0, 0, "x", 1);
    screen->getFont()->drawText(b, "x", 0, 0, 1);
    EXPECT_EQ(pixels(a), pixels(b));
    // With noBackground at 0 the text's box is filled, so the background value 0x001F has to turn
    // up among the pixels.
    a->print(0, 0, "x", 0);
    std::vector<uint16_t> boxed = pixels(a);
    EXPECT_NE(std::count(boxed.begin(), boxed.end(), 0x001F), 0);
    // The screen keeps this font object, so a changed background would carry over into later
    // prints.
    screen->getFont()->setBackground(0);

    // The screen prints on itself.
    ASSERT_EQ(console->getScreen()->clear(0), 0);
    EXPECT_EQ(static_cast<Drawable*>(screen)->print(10, 10, "Caption", 1),
        screen->getFont()->getTextWidth("Caption", -1));
}

TEST_F(ScreenFontTest, AFontSetOnTheScreenIsHeldUntilReplaced)
{
    Screen* screen = console->getScreen();
    Font* mine = newFont("Courier New", 12, 1);
    ASSERT_NE(mine, nullptr);
    ASSERT_EQ(screen->setFont(mine), 0);
    EXPECT_EQ(screen->getFont(), mine);
    EXPECT_EQ(mine->release(), -1);
    // Still alive and drawing.
    Drawable* target = bitmap(100, 30);
    Drawable* check = bitmap(100, 30);
    target->clear(0);
    check->clear(0);
    EXPECT_EQ(target->print(0, 0, "held", 1), mine->drawText(check, "held", 0, 0, 1));
    EXPECT_EQ(pixels(target), pixels(check));

    // Replacing it releases it; the next getFont makes a new default font.
    ASSERT_EQ(screen->setFont(nullptr), 0);
    // The old pointer is not used from here on. Text widths are compared instead of addresses,
    // because a new font may land where the old one was.
    Font* fresh = screen->getFont();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->getTextWidth("held", -1), font("Arial", 10, 0)->getTextWidth("held", -1));
}

TEST_F(ScreenFontTest, PrintWithoutAFontAnswersMinusOne)
{
    // Made before the faults are armed, so the target's own creation cannot be what fails.
    Drawable* target = bitmap(50, 20);
    ASSERT_NE(target, nullptr);
    // Every surface refused: the default font cannot be made.
    platform::testing::failNext("IDirectDraw4::CreateSurface", DDERR_OUTOFMEMORY, 1000);
    EXPECT_EQ(target->print(0, 0, "none", 0), -1);
    EXPECT_EQ(console->getScreen()->getFont(), nullptr);
    platform::testing::clearFaults();
    // A failed attempt is not remembered: once surfaces can be made again, the next print makes
    // the font and answers a real advance.
    EXPECT_GT(target->print(0, 0, "some", 0), 0);
}
