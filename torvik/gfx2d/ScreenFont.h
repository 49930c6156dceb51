// The screen's side of the bitmap fonts: making its default font, marking the font it holds
// (a held font refuses release) and giving a font up.
#pragma once

class Font;

// newFont("Arial", 10, 0): the default font of Drawable::print; null when it cannot be made.
Font* makeDefaultScreenFont();
// Sets the font's heldByScreen flag.
void setFontHeldByScreen(Font* font, int held);
// The font's own release.
void releaseScreenFont(Font* font);
