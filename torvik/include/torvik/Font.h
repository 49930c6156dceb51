// Bitmap fonts: the 95 printable ASCII characters pre-rendered once into a 16-bit glyph bitmap
// (four rows of glyphs, white on black) with a table of where each glyph lies, and a recoloured
// copy of that bitmap from which text is copied onto any Drawable, skipping colour 0. Fonts are
// rendered from a typeface or read from a font file ("ZOFT", the glyph table, then the glyph
// bitmap as an image), and can be saved to one. Making a font needs a console with a screen.
#pragma once

#include "torvik/Drawable.h"
#include "torvik/Export.h"
#include "torvik/Tracked.h"
#include "torvik/Vector2D.h"

#include <iosfwd>

// A bitmap font: draws, measures and fits text on any Drawable.
// The operations come in this order after release (0) and getTypeName (1, "Font"). release
// answers -1 and keeps the font while it is a screen's current font (Screen::setFont).
class TORVIK_API Font : public Tracked {
public:
    // 2: draws `text` with its top-left at (x, y) on `target`, clipped to the target's clip
    // rectangle; unless noBackground, a background colour (setBackground) is filled behind the
    // text first. Characters without a glyph are skipped. The advance in pixels.
    virtual int drawText(Drawable* target, const char* text, int x, int y, int noBackground) = 0;
    // 3: the same at (position->x, position->y).
    virtual int drawText(Drawable* target, const char* text, const Vector2D* position, int noBackground) = 0;
    // 4: sets the colour (a pixel in the low 16 bits; 0, which would be invisible, becomes
    // getColor(8, 8, 8)) and draws as operation 2; the advance.
    virtual int drawTextInColor(
        Drawable* target, const char* text, unsigned colour, int x, int y, int noBackground)
        = 0;
    // 5: moves the recoloured glyph bitmap into system memory (1) or video memory (0); 0, or the
    // platform's result when the new bitmap cannot be made (the old one is kept then).
    virtual int setSystemMemory(int systemMemory) = 0;
    // 6: writes the font file: "ZOFT", the 256 glyph records, the glyph bitmap as a BMP file. 0,
    // or the result of writing the bitmap.
    virtual int save(std::ostream& out) = 0;
    // 7: the text colour, a pixel value; the glyphs are recoloured at once (grey edges scale
    // with it). 0, or the lock failure, which leaves the colour as it was.
    virtual int setColor(unsigned short colour) = 0;
    // 8: the colour filled behind text (0: none). 0.
    virtual int setBackground(unsigned short colour) = 0;
    // 9: the line height in pixels.
    virtual int getHeight() = 0;
    // 10: the advance of the first maxChars characters (all when maxChars < 0); 0 for null.
    virtual int getTextWidth(const char* text, int maxChars) = 0;
    // 11: how many leading characters fit in maxWidth pixels.
    virtual int fitText(const char* text, int maxWidth) = 0;

protected:
    virtual ~Font() = default;
};

// Renders the typeface `face` (its first 31 characters) at `points` points, bold (weight 700)
// when `bold` is nonzero. Null when no bitmap or typeface can be made.
TORVIK_API Font* newFont(const char* face, int points, int bold);
// Reads a font file. Null when it does not start with "ZOFT", ends inside the glyph table, or
// its glyph bitmap cannot be read.
TORVIK_API Font* newFont(std::istream& in);
