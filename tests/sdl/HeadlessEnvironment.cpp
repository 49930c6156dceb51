// The headless machine of the sdl tests, set before main so that it holds however the binary is
// started: SDL's offscreen video and disk audio drivers (with no pacing), joystick events without
// window focus, and the sdl backend. CTest's test discovery of this CMake version splits a list of
// variables given as one ENVIRONMENT property, so the binary does not rely on it.
#include <cstdlib>

namespace {

const bool headless = [] {
    setenv("TORVIK_PLATFORM", "sdl", 1);
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIODELAY", "0", 1);
    setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
    return true;
}();

}  // namespace
