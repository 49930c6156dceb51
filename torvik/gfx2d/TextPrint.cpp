// Drawable::print: text on any drawable with the console screen's current font, which the
// screen makes ("Arial", 10 points) the first time it is asked.
#include "gfx2d/Bitmap.h"

#include "console/ConsoleImpl.h"
#include "torvik/Font.h"
#include "torvik/Screen.h"

int Bitmap::print(int x, int y, const char* text, int noBackground)
{
    ConsoleImpl* console = currentConsole();
    Screen* screen = console ? console->getScreen() : nullptr;
    Font* font = screen ? screen->getFont() : nullptr;
    if (!font)
        return -1;
    return font->drawText(this, text, x, y, noBackground);
}
