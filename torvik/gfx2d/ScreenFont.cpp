// The screen's side of the bitmap fonts: its default font, and the held flag that keeps the
// screen's current font from being released by anyone but the screen.
#include "gfx2d/ScreenFont.h"

#include "gfx2d/BitmapFont.h"

Font* makeDefaultScreenFont()
{
    Font* font = newFont("Arial", 10, 0);
    // The screen keeps its default font as it keeps one set on it: a caller's release of what
    // getFont answered must not leave the screen drawing with a deleted font.
    setFontHeldByScreen(font, 1);
    return font;
}

void setFontHeldByScreen(Font* font, int held)
{
    if (auto* bitmapFont = dynamic_cast<BitmapFont*>(font))
        bitmapFont->setHeldByScreen(held);
}

void releaseScreenFont(Font* font)
{
    if (font)
        font->release();
}
