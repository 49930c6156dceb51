// The X11 side of a lost display: Xlib's I/O error exit handler, which by default ends the
// process from inside whatever call met the error (and SDL's own shutdown then spins on the
// dead connection). Ours only notes the loss and returns, so that Xlib marks the connection
// dead and every later call on it returns at once; the host then closes the windows as a
// user would. Stands on SDL's window information and Xlib.
#include "backend/sdl/SdlConnection.h"

#include "platform/host.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <atomic>

namespace platform::sdl {

namespace {

std::atomic<bool> lost{false};
Display* watched = nullptr;

void noteLoss(Display*, void*)
{
    if (!lost.exchange(true))
        log(1, "The connection to the X display was lost; the windows are closed.");
}

// Xlib's default handler prints a line and ends the process itself, before any exit handler.
int reportLoss(Display* display)
{
    noteLoss(display, nullptr);
    return 0;
}

}  // namespace

void watchConnection(SDL_Window* window)
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return;
    Display* display = info.info.x11.display;
    if (!display || display == watched)
        return;
    watched = display;
    XSetIOErrorHandler(reportLoss);
    XSetIOErrorExitHandler(display, noteLoss, nullptr);
}

bool connectionLost() { return lost.load(); }

}  // namespace platform::sdl
