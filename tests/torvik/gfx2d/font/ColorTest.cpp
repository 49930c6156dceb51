// Recolouring: every glyph pixel scaled by the colour per channel (grey edges too), pixel 0
// left alone, colour 0 replaced when drawing in a colour, lock failures passed through, and
// the recoloured copy moved between system and video memory.
#include "FontFixture.h"

using namespace fonttest;

class ColorTest : public FontFixture {
protected:
    void SetUp() override
    {
        FontFixture::SetUp();
        f = font();
        ASSERT_NE(f, nullptr);
    }

    // The recoloured bitmap that `colour` must give, computed from the mask.
    std::vector<uint16_t> recoloured(uint16_t colour)
    {
        Drawable* mask = f->getMask();
        const unsigned long c = mask->splitColor(colour);
        std::vector<uint16_t> out = pixels(mask);
        for (uint16_t& p : out) {
            if (p == 0)
                continue;
            const unsigned long m = mask->splitColor(p);
            p = mask->makeColor(int(((m >> 16 & 0xFF) * (c >> 16 & 0xFF)) >> 8),
                int(((m >> 8 & 0xFF) * (c >> 8 & 0xFF)) >> 8), int(((m & 0xFF) * (c & 0xFF)) >> 8));
        }
        return out;
    }

    BitmapFont* f = nullptr;
};

TEST_F(ColorTest, GlyphPixelsTakeTheColourAndGreyEdgesScaleWithIt)
{
    const std::vector<uint16_t> mask = pixels(f->getMask());
    // Anti-aliased edges: there are glyph pixels between black and white.
    EXPECT_NE(std::count_if(mask.begin(), mask.end(), [](uint16_t p) { return p != 0 && p != 0xFFFF; }), 0);
    for (uint16_t colour :
        {uint16_t(0xF800), uint16_t(0x07E0), uint16_t(0x8410), uint16_t(0xFFFF), uint16_t(0x0841)}) {
        SCOPED_TRACE(colour);
        ASSERT_EQ(f->setColor(colour), 0);
        EXPECT_EQ(f->getColor(), colour);
        EXPECT_EQ(pixels(f->getColored()), recoloured(colour));
    }
    // Full white in red is the red of 255/256 of its intensity; pixel 0 stays 0.
    ASSERT_EQ(f->setColor(0xF800), 0);
    const std::vector<uint16_t> colored = pixels(f->getColored());
    for (size_t i = 0; i < mask.size(); ++i) {
        if (mask[i] == 0xFFFF) {
            ASSERT_EQ(colored[i], 0xF800) << i;
        }
        if (mask[i] == 0) {
            ASSERT_EQ(colored[i], 0) << i;
        }
    }
}

TEST_F(ColorTest, DrawingInAColourRecolours)
{
    Drawable* target = bitmap(100, 30);
    ASSERT_EQ(target->clear(0x0001), 0);
    f->drawTextInColor(target, "H", 0x001F, 0, 0, 1);
    EXPECT_EQ(f->getColor(), 0x001F);
    std::vector<uint16_t> drawn = pixels(target);
    EXPECT_NE(std::count(drawn.begin(), drawn.end(), 0x001F), 0);
    // Only the low 16 bits are the colour.
    f->drawTextInColor(target, "H", 0xABCD07E0u, 0, 0, 1);
    EXPECT_EQ(f->getColor(), 0x07E0);
}

TEST_F(ColorTest, ColourZeroIsReplacedByNearBlack)
{
    const uint16_t nearBlack = getColor(8, 8, 8);
    ASSERT_EQ(nearBlack, 0x0841);
    Drawable* target = bitmap(100, 30);
    ASSERT_EQ(target->clear(0xFFFF), 0);
    for (unsigned zero : {0u, 0x00010000u}) {
        const int advance = f->drawTextInColor(target, "Mg", zero, 2, 2, 1);
        EXPECT_EQ(advance, f->getTextWidth("Mg", -1));
        EXPECT_EQ(f->getColor(), nearBlack);
        EXPECT_EQ(pixels(f->getColored()), recoloured(nearBlack));
        // The text shows: pixels of the target changed from white.
        std::vector<uint16_t> drawn = pixels(target);
        EXPECT_NE(std::count_if(drawn.begin(), drawn.end(), [](uint16_t p) { return p != 0xFFFF; }), 0);
    }
}

TEST_F(ColorTest, ALockFailureLeavesTheColourAndTheCopyAsTheyWere)
{
    ASSERT_EQ(f->setColor(0xF800), 0);
    const std::vector<uint16_t> red = pixels(f->getColored());
    platform::testing::failNext("IDirectDrawSurface4::Lock", DDERR_SURFACEBUSY, 1);
    EXPECT_EQ(f->setColor(0x001F), DDERR_SURFACEBUSY);
    EXPECT_EQ(f->getColor(), 0xF800);
    EXPECT_EQ(f->getColored()->isLocked(), 0);
    EXPECT_EQ(f->getMask()->isLocked(), 0);
    EXPECT_EQ(pixels(f->getColored()), red);
}

TEST_F(ColorTest, TheMasksLockFailingUnlocksTheCopy)
{
    // The copy is locked first: holding the mask locked makes the second lock fail.
    ASSERT_EQ(f->getMask()->lock(0, 0), 0);
    EXPECT_EQ(f->setColor(0x001F), TORVIK_LOCKED);
    EXPECT_EQ(f->getColored()->isLocked(), 0);
    f->getMask()->unlock();
    EXPECT_EQ(f->getColor(), 0xFFFF);
}

TEST_F(ColorTest, TheCopyMovesBetweenSystemAndVideoMemory)
{
    ASSERT_EQ(f->setColor(0x07E0), 0);
    const std::vector<uint16_t> green = pixels(f->getColored());
    EXPECT_EQ(f->getColored()->isInSystemMemory(), 1);
    Drawable* before = f->getColored();
    // Already in system memory, whatever nonzero value asks for it.
    EXPECT_EQ(f->setSystemMemory(1), 0);
    EXPECT_EQ(f->setSystemMemory(5), 0);
    EXPECT_EQ(f->getColored(), before);
    EXPECT_EQ(f->setSystemMemory(0), 0);
    EXPECT_NE(f->getColored(), before);
    EXPECT_EQ(f->getColored()->isInSystemMemory(), 0);
    EXPECT_EQ(f->getColored()->getColorKey(), 0);
    EXPECT_EQ(pixels(f->getColored()), green);

    // A refused surface keeps the copy there is.
    before = f->getColored();
    platform::testing::failNext("IDirectDraw4::CreateSurface", DDERR_OUTOFMEMORY, 2);
    EXPECT_NE(f->setSystemMemory(1), 0);
    platform::testing::clearFaults();
    EXPECT_EQ(f->getColored(), before);
    EXPECT_EQ(pixels(f->getColored()), green);
}
