// Measuring and fitting: widths of whole and partial texts, characters without glyphs, and how
// many characters fit in a width, on a rendered font and on a table with known widths.
#include "FontFixture.h"

#include "gfx2d/TextMetrics.h"

#include <climits>
#include <string>

using namespace fonttest;

namespace {

// 'A' 5 wide, 'B' 7, 'C' 0 (a glyph of no width), everything else none.
GlyphTable knownTable()
{
    GlyphTable t = emptyGlyphTable();
    t['A'] = {0, 0, 5, 10};
    t['B'] = {6, 0, 7, 10};
    // A width of 0 still makes a glyph, unlike a missing entry, so 'C' advances by the one-pixel
    // gap.
    t['C'] = {14, 0, 0, 10};
    return t;
}

}  // namespace

// The gap after the last glyph counts too: "AB" is (5 + 1) + (7 + 1) = 14.
TEST(TextMetricsTest, WidthsCountEachGlyphPlusOne)
{
    const GlyphTable t = knownTable();
    struct Case {
        const char* text;
        int maxChars;
        int width;
    };
    // Any negative limit means the whole text, as -5 shows with 4 * 6 = 24, and a limit past the
    // end stops at the terminator. A newline uses up one of the allowed characters but adds no
    // width, so "A\nB" limited to 2 is 6. Bytes from 0x80 up must index the table as unsigned
    // values.
    for (Case c : {Case{"AB", -1, 14}, Case{"AB", 1, 6}, Case{"AB", 0, 0}, Case{"AB", 2, 14},
             Case{"AB", 9, 14}, Case{"", -1, 0}, Case{nullptr, -1, 0}, Case{"A\nB", -1, 14},
             Case{"A\nB", 2, 6}, Case{"C", -1, 1}, Case{"\x80\xFF", -1, 0}, Case{"AAAA", -5, 24}}) {
        EXPECT_EQ(measureText(t, c.text, c.maxChars), c.width)
            << (c.text ? c.text : "null") << " " << c.maxChars;
    }
}

TEST(TextMetricsTest, FitCountsTheCharactersBeforeTheOneThatOverflows)
{
    const GlyphTable t = knownTable();
    struct Case {
        const char* text;
        int maxWidth;
        int fits;
    };
    // 'B' fits only when its gap fits as well, so 13 holds one character and 14 holds two.
    // Characters without a glyph are counted but take no room, so two newlines fit in width 0. A
    // negative width holds nothing, not even those.
    for (Case c : {Case{"AB", 0, 0}, Case{"AB", 5, 0}, Case{"AB", 6, 1}, Case{"AB", 13, 1}, Case{"AB", 14, 2},
             Case{"AB", 1000, 2}, Case{"", 0, 0}, Case{"", 100, 0}, Case{nullptr, 100, 0}, Case{"\nAB", 6, 2},
             Case{"\n\n", 0, 2}, Case{"AB", -1, 0}, Case{"\n", -1, 0}}) {
        EXPECT_EQ(fitGlyphs(t, c.text, c.maxWidth), c.fits)
            << (c.text ? c.text : "null") << " " << c.maxWidth;
    }
}

TEST(TextMetricsTest, AVeryLongTextIsHeldAtTheLargestWidth)
{
    GlyphTable t = emptyGlyphTable();
    t['W'] = {0, 0, 65535, 10};
    const std::string text(40000, 'W');
    // 40000 * 65536 is 2,621,440,000, more than an int can hold, so the sum must stop at INT_MAX
    // and not wrap to a negative width.
    EXPECT_EQ(measureText(t, text.c_str(), -1), INT_MAX);
    // 32767 * 65536 still lies below INT_MAX and one more glyph makes exactly 2^31, one too many.
    // A sum merely held at INT_MAX would seem to fit and let the count run on to 40000.
    EXPECT_EQ(fitGlyphs(t, text.c_str(), INT_MAX), 32767);
}

class MeasureTest : public FontFixture { };

TEST_F(MeasureTest, ARenderedFontMeasuresByItsGlyphTable)
{
    BitmapFont* f = font();
    ASSERT_NE(f, nullptr);
    const GlyphTable& g = f->getGlyphs();
    EXPECT_EQ(f->getTextWidth("AB", -1), g['A'].width + g['B'].width + 2);
    EXPECT_EQ(f->getTextWidth("AB", 1), g['A'].width + 1);
    EXPECT_EQ(f->getTextWidth(nullptr, -1), 0);
    // Carriage return and newline have no glyph and so add neither width nor gap.
    EXPECT_EQ(f->getTextWidth("A\r\nB", -1), f->getTextWidth("AB", -1));
    // A space is a glyph of its own width.
    EXPECT_EQ(f->getTextWidth("A B", -1), f->getTextWidth("AB", -1) + g[' '].width + 1);

    // 19 characters, each with a glyph, so the count that fits can be matched to the text length.
    const char* text = "The quick brown fox";
    const int all = f->getTextWidth(text, -1);
    EXPECT_EQ(f->fitText(text, 0), 0);
    EXPECT_EQ(f->fitText("", 50), 0);
    EXPECT_EQ(f->fitText(text, all), 19);
    EXPECT_EQ(f->fitText(text, all - 1), 18);
    // Measuring and fitting must be inverse to each other. Each character here adds at least one
    // pixel, so the exact width of n characters holds n and one pixel less holds n - 1.
    for (int n = 1; n <= 19; ++n) {
        const int w = f->getTextWidth(text, n);
        EXPECT_EQ(f->fitText(text, w), n);
        EXPECT_EQ(f->fitText(text, w - 1), n - 1);
    }
}
