// A font rendered from a typeface: the four rows of the glyph table, the size of the glyph
// bitmap, the cut lower-case cells, and each glyph's pixels as GDI writes the character alone.
#include "FontFixture.h"

#include <cstring>

using namespace fonttest;

namespace {

const char* const rows[4] = {
    "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
    "abcdefghijklmnopqrstuvwxyz",
    "0123456789`~!@#$%^&*()-_=+",
    "\\|,.<>/?'\";:[]{} ",
};

}  // namespace

class LayoutTest : public FontFixture { };

TEST_F(LayoutTest, RowsRunLeftToRightOnePixelApart)
{
    for (int bold : {0, 1}) {
        SCOPED_TRACE(bold);
        BitmapFont* f = font("Arial", 10, bold);
        ASSERT_NE(f, nullptr);
        const TypefaceMeasures m = measuresOf(bitmap(128, 256), "Arial", 10, bold);
        ASSERT_GT(m.height, 0);
        const GlyphTable& g = f->getGlyphs();
        int glyphCount = 0;
        for (int row = 0; row < 4; ++row) {
            int x = 0;
            for (const char* c = rows[row]; *c; ++c, ++glyphCount) {
                const Glyph& glyph = g[static_cast<unsigned char>(*c)];
                SCOPED_TRACE(std::string(1, *c));
                EXPECT_EQ(glyph.x, x);
                EXPECT_EQ(glyph.y, row * m.height);
                EXPECT_GT(glyph.width, 0);
                x += glyph.width + 1;
            }
        }
        EXPECT_EQ(glyphCount, 95);
        EXPECT_EQ(f->getMask()->getWidth(), m.row0Width + 26);
        EXPECT_EQ(f->getMask()->getHeight(), 5 * m.height);
        EXPECT_EQ(f->getColored()->getWidth(), f->getMask()->getWidth());
        EXPECT_EQ(f->getHeight(), 5 * m.height / 4);
    }
}

TEST_F(LayoutTest, ArialAtTenPointsIsThirteenPixelsToTheEm)
{
    // 10 points at 96 dpi: a request for 13 pixels; the cell adds Liberation Sans's leading.
    BitmapFont* f = font();
    ASSERT_NE(f, nullptr);
    const TypefaceMeasures m = measuresOf(bitmap(128, 256), "Arial", 10, 0);
    EXPECT_GE(m.height, 13);
    EXPECT_LE(m.height, 16);
    EXPECT_EQ(f->getGlyphs()['A'].height, m.height);
}

TEST_F(LayoutTest, OnlyThePrintableCharactersHaveGlyphs)
{
    BitmapFont* f = font();
    ASSERT_NE(f, nullptr);
    for (int c = 0; c < 256; ++c) {
        const bool printable = c >= 32 && c <= 126;
        EXPECT_EQ(hasGlyph(f->getGlyphs()[c]), printable) << c;
        if (!printable) {
            EXPECT_EQ(f->getGlyphs()[c].x, -1) << c;
        }
    }
}

TEST_F(LayoutTest, LowerCaseCellsWithoutDescenderStopAtTheBaseline)
{
    BitmapFont* f = font();
    ASSERT_NE(f, nullptr);
    const TypefaceMeasures m = measuresOf(bitmap(128, 256), "Arial", 10, 0);
    ASSERT_GT(m.descent, 0);
    const GlyphTable& g = f->getGlyphs();
    EXPECT_EQ(g['g'].height - g['a'].height, m.descent);
    for (char c = 'a'; c <= 'z'; ++c) {
        const bool descends = std::strchr("gjpqy", c) != nullptr;
        EXPECT_EQ(g[static_cast<unsigned char>(c)].height, descends ? m.height : m.height - m.descent) << c;
    }
    for (unsigned char c : {'A', 'Q', '0', '_', ',', ' '})
        EXPECT_EQ(g[c].height, m.height) << c;
}

TEST_F(LayoutTest, EachGlyphHoldsWhatGdiWritesForItsCharacter)
{
    BitmapFont* f = font();
    ASSERT_NE(f, nullptr);
    Drawable* mask = f->getMask();
    const int w = mask->getWidth();
    EXPECT_EQ(mask->getColorKey(), 0);
    // The whole glyph bitmap written again by GDI, one character at a time, at the recorded places.
    Drawable* expected = bitmap(w, mask->getHeight());
    ASSERT_EQ(expected->clear(0), 0);
    ASSERT_EQ(expected->beginGDI(), 0);
    HDC dc = expected->getDC();
    LOGFONTA description{};
    description.lfHeight = -13;
    description.lfWeight = FW_NORMAL;
    description.lfQuality = PROOF_QUALITY;
    std::strcpy(description.lfFaceName, "Arial");
    HFONT typeface = CreateFontIndirectA(&description);
    HGDIOBJ previous = SelectObject(dc, typeface);
    for (const char* row : rows)
        for (const char* c = row; *c; ++c) {
            const Glyph& g = f->getGlyphs()[static_cast<unsigned char>(*c)];
            expected->gdiText(g.x, g.y, 0x00FFFFFF, std::string(1, *c).c_str());
        }
    SelectObject(dc, previous);
    DeleteObject(typeface);
    expected->endGDI();
    EXPECT_EQ(pixels(mask), pixels(expected));

    // White glyphs on black: 'A' has pure white inside its cell and nothing in the last row.
    const Glyph& a = f->getGlyphs()['A'];
    std::vector<uint16_t> cell = area(mask, a.x, a.y, a.x + a.width - 1, a.y + a.height - 1);
    EXPECT_NE(std::count(cell.begin(), cell.end(), 0xFFFF), 0);
    std::vector<uint16_t> fifthRow = area(mask, 0, 4 * (mask->getHeight() / 5), w - 1, mask->getHeight() - 1);
    EXPECT_EQ(std::count(fifthRow.begin(), fifthRow.end(), 0), long(fifthRow.size()));
}

TEST_F(LayoutTest, RecolouredCopyStartsAsTheMaskInWhite)
{
    BitmapFont* f = font();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->getColor(), 0xFFFF);
    EXPECT_EQ(f->getBackground(), 0);
    EXPECT_EQ(f->getColored()->getColorKey(), 0);
    EXPECT_EQ(f->getColored()->getTransparent(), 1);
    EXPECT_EQ(pixels(f->getColored()), pixels(f->getMask()));
    EXPECT_STREQ(f->getTypeName(), "Font");
}

TEST_F(LayoutTest, BoldGlyphsAreHeavier)
{
    BitmapFont* regular = font("Arial", 10, 0);
    BitmapFont* bold = font("Arial", 10, 1);
    ASSERT_TRUE(regular && bold);
    EXPECT_GT(bold->getTextWidth("ABCDEFGHIJKLMNOPQRSTUVWXYZ", -1),
        regular->getTextWidth("ABCDEFGHIJKLMNOPQRSTUVWXYZ", -1));
}

TEST_F(LayoutTest, LargerSizesGiveTallerLines)
{
    BitmapFont* small = font("Arial", 8);
    BitmapFont* large = font("Arial", 24);
    ASSERT_TRUE(small && large);
    EXPECT_GT(large->getHeight(), 2 * small->getHeight());
    EXPECT_NE(font("Courier New", 10), nullptr);
}

TEST_F(LayoutTest, LongNullAndEmptyFaceNamesStillMakeAFont)
{
    // Only the first 31 characters name the face: these two ask for the same one.
    const std::string longName = "Liberation Sans" + std::string(16, 'x');
    BitmapFont* cut = font(longName.c_str(), 10, 0);
    BitmapFont* longer = font((longName + "yyyyyyyy").c_str(), 10, 0);
    ASSERT_TRUE(cut && longer);
    EXPECT_EQ(pixels(cut->getMask()), pixels(longer->getMask()));
    // No name at all still finds the default face.
    EXPECT_NE(font(nullptr, 10, 0), nullptr);
    EXPECT_NE(font("", 10, 0), nullptr);
}

TEST_F(LayoutTest, RefusedWithoutBitmapsOrTypeface)
{
    // The scratch bitmap is the first surface asked for.
    platform::testing::failNext("IDirectDraw4::CreateSurface", DDERR_OUTOFMEMORY, 2);
    EXPECT_EQ(newFont("Arial", 10, 0), nullptr);
    platform::testing::clearFaults();
    // Typefaces far too large for 16-bit glyph positions.
    EXPECT_EQ(newFont("Arial", 5000, 0), nullptr);
    EXPECT_EQ(newFont("Arial", -5000, 0), nullptr);
    EXPECT_EQ(newFont("Arial", 0x7FFFFFFF, 1), nullptr);
    EXPECT_NE(font("Arial", 10, 0), nullptr);
}
