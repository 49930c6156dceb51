// The screen's side of the bitmap fonts. The library has no Font implementation yet, so no
// font can reach a screen: the default font cannot be made and there is nothing to hold or
// release. The bitmap fonts replace these three with calls into their own class.
#include "gfx2d/ScreenFont.h"

Font* makeDefaultScreenFont() { return nullptr; }

void setFontHeldByScreen(Font*, int) {}

void releaseScreenFont(Font*) {}
