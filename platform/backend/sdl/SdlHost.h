// The sdl backend's host side: SDL2 video and events, native windows, the clock.
// Other sdl families (display, input, audio) find a handle's SDL window here and watch the
// events the host pumps; the backend hands out the families made below.
#pragma once

#include "backend/Audio.h"
#include "backend/Display.h"
#include "backend/Input.h"
#include "backend/sdl/SdlBackend.h"

#include <SDL.h>
#include <functional>
#include <memory>

namespace platform::sdl {

// The SDL window of a host window, or null (also on the virtual machine, and once the display
// connection is lost: nothing may be asked of the window then).
SDL_Window* windowOf(HWND handle);
// The host window of an SDL window id, or null.
HWND handleOf(Uint32 windowId);

// Every SDL event the host pumps is shown to the observers first (caller's thread).
using EventObserver = std::function<void(const SDL_Event&)>;
void addEventObserver(EventObserver observer);

// The service families.
DisplayBackend& displayBackend();
// A point of the window in the pixels of the frame last shown in it: a frame scaled or
// letterboxed into the window maps back to its own coordinates, a point on a bar to the nearest
// edge of the picture. Unchanged while the frame fills the window pixel for pixel.
void windowToFrame(HWND window, int& x, int& y);
std::unique_ptr<input::InputBackend> createInput();
// SDL's default output device; null when there is none.
std::unique_ptr<AudioOutput> openAudio(AudioSource& source, const AudioFormat& format);

}  // namespace platform::sdl
