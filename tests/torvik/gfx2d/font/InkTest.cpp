// The inked part of each glyph's cell, which is all that drawing copies: trimmed to the nonzero
// mask pixels, cut to the bitmap, empty for blank glyphs, and the whole cut cell when the mask
// cannot be read.
#include "FontFixture.h"

#include "gfx2d/FontInk.h"

using namespace fonttest;

class InkTest : public FontFixture { };

TEST_F(InkTest, BoxesHoldEveryNonzeroPixelOfTheirCells)
{
    Drawable* mask = bitmap(12, 8);
    ASSERT_EQ(mask->clear(0), 0);
    ASSERT_EQ(mask->lock(1, 1), 0);
    mask->getRow(2)[3] = 0x8410;
    mask->getRow(5)[1] = 0xFFFF;
    mask->getRow(7)[11] = 0x0001;
    ASSERT_EQ(mask->unlock(), 0);

    GlyphTable t = emptyGlyphTable();
    t['a'] = {0, 0, 6, 8};  // holds (3, 2) and (1, 5)
    t['b'] = {6, 0, 6, 8};  // holds (11, 7) only
    t['c'] = {4, 0, 2, 8};  // blank
    t['d'] = {10, 6, 9, 9};  // reaches past both edges; holds (11, 7)
    t['e'] = {0, -3, 4, 6};  // starts above the top; holds (3, 2)
    t['f'] = {40, 0, 3, 3};  // outside the bitmap
    const InkTable ink = findInk(mask, t);
    struct Case {
        unsigned char c;
        InkBox box;
    };
    for (Case k : {Case{'a', {1, 2, 3, 5}}, Case{'b', {11, 7, 11, 7}}, Case{'d', {11, 7, 11, 7}},
             Case{'e', {3, 2, 3, 2}}}) {
        SCOPED_TRACE(k.c);
        EXPECT_EQ(ink[k.c].left, k.box.left);
        EXPECT_EQ(ink[k.c].top, k.box.top);
        EXPECT_EQ(ink[k.c].right, k.box.right);
        EXPECT_EQ(ink[k.c].bottom, k.box.bottom);
    }
    for (unsigned char c : {'c', 'f', 'g', '\n'})
        EXPECT_LT(ink[c].right, ink[c].left) << c;
    EXPECT_EQ(mask->isLocked(), 0);

    // A mask that cannot be locked: each box is the cell cut to the bitmap.
    ASSERT_EQ(mask->lock(0, 0), 0);
    const InkTable cells = findInk(mask, t);
    mask->unlock();
    EXPECT_EQ(cells['c'].left, 4);
    EXPECT_EQ(cells['c'].right, 5);
    EXPECT_EQ(cells['d'].left, 10);
    EXPECT_EQ(cells['d'].top, 6);
    EXPECT_EQ(cells['d'].right, 11);
    EXPECT_EQ(cells['d'].bottom, 7);
    EXPECT_EQ(cells['e'].top, 0);
    EXPECT_EQ(cells['e'].bottom, 2);
    EXPECT_LT(cells['f'].right, cells['f'].left);
}

TEST_F(InkTest, ARenderedFontsBoxesAreTighterThanItsCells)
{
    BitmapFont* f = font();
    ASSERT_NE(f, nullptr);
    const InkTable ink = findInk(f->getMask(), f->getGlyphs());
    const Glyph& a = f->getGlyphs()['A'];
    EXPECT_GE(ink['A'].top, a.y);
    EXPECT_LT(ink['A'].bottom - ink['A'].top + 1, a.height);
    EXPECT_LT(ink[' '].right, ink[' '].left);
    EXPECT_LE(ink['g'].bottom, f->getGlyphs()['g'].y + f->getGlyphs()['g'].height - 1);
}
