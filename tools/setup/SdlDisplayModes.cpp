// SDL2's mode list for display 0. SDL runs only for the duration of the call.
#include "SdlDisplayModes.h"

#include <SDL.h>

namespace quaverosetup {

std::vector<DisplayMode> readSdlDisplayModes(int limit)
{
    std::vector<DisplayMode> modes;
    // This is a short visit: SDL must not take over the program's signals meanwhile.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return modes;
    int count = SDL_GetNumDisplayModes(0);
    for (int index = 0; index < count && static_cast<int>(modes.size()) < limit; ++index) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(0, index, &mode) != 0)
            break;
        modes.push_back({mode.w, mode.h, 16});
    }
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
    return modes;
}

}  // namespace quaverosetup
