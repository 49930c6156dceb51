// newFullScreen and newWindowScreen: a screen made directly, which becomes the console's screen
// when a console without one exists.
#include "console/ConsoleImpl.h"
#include "core/Tracking.h"
#include "gfx2d/FullScreen.h"
#include "gfx2d/WindowScreen.h"

namespace {

Screen* handOut(DisplayScreen* screen, ConsoleImpl* console)
{
    registerInterface(screen);
    if (console)
        console->adoptScreen(screen);
    return screen;
}

}  // namespace

Screen* newFullScreen(void* window, int width, int height, int flags)
{
    ConsoleImpl* console = currentConsole();
    if (console && console->getScreen())
        return nullptr;
    return handOut(new FullScreen(static_cast<HWND>(window), width, height, flags), console);
}

Screen* newWindowScreen(void* window, int width, int height, int flags)
{
    ConsoleImpl* console = currentConsole();
    if (console && console->getScreen())
        return nullptr;
    return handOut(new WindowScreen(static_cast<HWND>(window), width, height, flags), console);
}
