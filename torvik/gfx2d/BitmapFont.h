// BitmapFont: the one implementation of Font. It owns the glyph bitmap (mask: white glyphs on
// black, colour key 0) and its recoloured copy (colored: the glyphs in the current colour,
// everything else 0, copied with the colour key), and the glyph table. Stands on Drawable,
// newBitmap and the interface tracker.
#pragma once

#include "gfx2d/FontGlyphs.h"
#include "gfx2d/FontInk.h"
#include "torvik/Font.h"

#include <cstdint>

class BitmapFont : public Font {
public:
    // Builds a font from its glyph bitmap, taking it over, or null (and `mask` released) when
    // the recoloured copy cannot be made. Registers the font with the interface tracker.
    static BitmapFont* fromMask(Drawable* mask, const GlyphTable& glyphs);

    virtual ~BitmapFont();

    int release() override;
    const char* getTypeName() override;
    int drawText(Drawable* target, const char* text, int x, int y, int noBackground) override;
    int drawText(Drawable* target, const char* text, const Vector2D* position, int noBackground) override;
    int drawTextInColor(
        Drawable* target, const char* text, unsigned colour, int x, int y, int noBackground) override;
    int setSystemMemory(int systemMemory) override;
    int save(std::ostream& out) override;
    int setColor(unsigned short colour) override;
    int setBackground(unsigned short colour) override;
    int getHeight() override;
    int getTextWidth(const char* text, int maxChars) override;
    int fitText(const char* text, int maxWidth) override;

    // ---- For the library's own use ----
    // Set by the screen while this is its current font; a held font refuses release.
    void setHeldByScreen(int held) { heldByScreen = held ? 1 : 0; }
    int isHeldByScreen() const { return heldByScreen; }
    const GlyphTable& getGlyphs() const { return glyphs; }
    Drawable* getMask() const { return mask; }
    Drawable* getColored() const { return colored; }
    unsigned short getColor() const { return color; }
    unsigned short getBackground() const { return background; }

private:
    BitmapFont(Drawable* mask, Drawable* colored, const GlyphTable& glyphs);

    // Paints colored from mask in `colour`; lock failures pass through.
    int recolor(unsigned short colour);
    // The background box behind a text `width` pixels wide at (x, y).
    void fillBox(Drawable* target, int x, int y, int width);

    Drawable* mask;
    Drawable* colored;
    unsigned short color;
    unsigned short background = 0;
    unsigned short lineHeight;
    unsigned short textHeight;
    uint8_t heldByScreen = 0;
    GlyphTable glyphs;
    InkTable ink;
};

// A new bitmap of w x h with the given creation flags, or null when none with a surface can be
// made (a bitmap without surface is released).
Drawable* makeFontBitmap(int w, int h, int flags);
