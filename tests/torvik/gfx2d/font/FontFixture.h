// The font tests' fixture: a console with a 640 x 480 window screen on a fresh virtual machine
// (16-bit 5-6-5 desktop), bitmaps made through newBitmap, pixel helpers, the glyph table of a
// font, and the typeface's own GDI measures for checking a rendered font against.
#pragma once

#include "gfx2d/BitmapFont.h"
#include "platform/gdi.h"
#include "platform/testing.h"
#include "torvik/Bitmaps.h"
#include "torvik/Console.h"
#include "torvik/Font.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace fonttest {

// What GDI itself says of a typeface at a point size on a 96-dpi surface.
struct TypefaceMeasures {
    int height = 0;  // the character height of the text metrics
    int descent = 0;
    int row0Width = 0;  // "A" to "Z" as one string
};

class FontFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A bitmap released with the fixture (null on failure, which fails the test).
    Drawable* bitmap(int w, int h, int flags = 1);
    // A font released with the fixture.
    BitmapFont* font(const char* face = "Arial", int points = 10, int bold = 0);
    // Takes over a font made elsewhere (null is kept out).
    BitmapFont* keep(Font* made);

    static std::vector<uint16_t> pixels(Drawable* d);
    static uint16_t pixel(Drawable* d, int x, int y);
    // Fills with a pattern whose pixels differ from their neighbours and are never 0.
    static void paintPattern(Drawable* d);
    // The pixels of the inclusive rectangle, row by row.
    static std::vector<uint16_t> area(Drawable* d, int left, int top, int right, int bottom);

    static TypefaceMeasures measuresOf(Drawable* scratch, const char* face, int points, int bold);
    static std::string bytesOf(Font* f);

    Console* console = nullptr;
    std::vector<Drawable*> bitmaps;
    std::vector<Font*> fonts;
};

}  // namespace fonttest
