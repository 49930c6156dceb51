// What the rest of the platform layer needs of the sdl backend, without SDL's own headers: its
// entry in the backend table and the key table's translation between scan codes and virtual keys.
#pragma once

#include "backend/Backend.h"

#include <memory>

namespace platform::sdl {

// Probes SDL's video (SDL_Init); null when no video driver can start.
std::unique_ptr<Backend> createBackend();

// The virtual-key code of a PC scan code (0x01 Escape … 0xDD Apps), or 0 when it has none.
int virtualKeyOfScanCode(int scanCode);

}  // namespace platform::sdl
