// newConsole, getConsole and DestroyConsole: the library-wide console pointer. Interface
// tracking is told whether a console exists, so that objects released after DestroyConsole
// stay allocated.
#include "console/ConsoleImpl.h"

#include "core/Tracking.h"
#include "gfx2d/ScreenDisplay.h"

namespace {
ConsoleImpl* console = nullptr;
}  // namespace

ConsoleImpl* currentConsole() { return console; }

Console* newConsole(
    void* instance, int showCommand, int width, int height, int fullScreen, void* windowProc, int flags)
{
    if (!console) {
        // Set first: the screen's first surface fixes the display's pixel format only while a
        // console exists.
        setConsoleExists(true);
        console = new ConsoleImpl(static_cast<HINSTANCE>(instance), showCommand, width, height, fullScreen,
            reinterpret_cast<WNDPROC>(windowProc), flags);
    }
    if (console->getResult() != 0)
        return nullptr;
    if (DisplayScreen* screen = console->getDisplayScreen())
        screen->initPixelFormat();
    return console;
}

Console* getConsole() { return console; }

void DestroyConsole(Console* which)
{
    if (console)
        console->shutDown();
    // Only the console itself is destroyed: any other pointer is a stale one, already gone.
    if (which && which == console)
        delete console;
    console = nullptr;
    setConsoleExists(false);
}
