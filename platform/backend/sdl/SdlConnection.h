// Noticing that the display connection is gone (the X server ended or was killed). From then
// on the backend makes no SDL video call: on a dead X connection SDL waits for replies and
// events that never come, some of them in loops without end (hiding or destroying a window).
#pragma once

#include <SDL.h>

namespace platform::sdl {

// Watches the connection behind `window` (an X11 one; other video drivers are left alone).
void watchConnection(SDL_Window* window);

// True once the connection was lost.
bool connectionLost();

}  // namespace platform::sdl
