// The registered display screen: one per console, used from the caller's thread only.
#include "gfx2d/Display.h"

#include "gfx2d/Bitmap.h"
#include "torvik/Drawable.h"

namespace {
Bitmap* screen = nullptr;
int* formatCode = nullptr;
}  // namespace

void setDisplayScreen(Bitmap* s, int* code)
{
    screen = s;
    formatCode = s ? code : nullptr;
}

Bitmap* displayScreen() { return screen; }

int* displayFormatCode() { return formatCode; }

unsigned short getColor(int r, int g, int b) { return screen ? screen->makeColor(r, g, b) : 0; }
