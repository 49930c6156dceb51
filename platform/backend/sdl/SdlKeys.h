// The one table between SDL's physical keys and the platform's key codes: the scan code of a
// PC keyboard (the DirectInput key code, 0x01 Escape … 0xDD Apps) and the virtual-key code of
// the window messages.
#pragma once

#include "backend/sdl/SdlBackend.h"

#include <SDL.h>

namespace platform::sdl {

struct KeyCodes {
    int scanCode;  // 0 when the key has none
    int virtualKey;  // 0 when the key has none
};

KeyCodes keyCodesOf(SDL_Scancode key);
// The SDL key of a scan code, or SDL_SCANCODE_UNKNOWN.
SDL_Scancode sdlKeyOf(int scanCode);

}  // namespace platform::sdl
