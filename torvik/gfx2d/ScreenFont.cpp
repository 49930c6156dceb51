// The screen's side of the bitmap fonts: its default font, and the held flag that keeps the
// screen's current font from being released by anyone but the screen.
#include "gfx2d/ScreenFont.h"

#include "gfx2d/BitmapFont.h"

Font* makeDefaultScreenFont() { return newFont("Arial", 10, 0); }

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
