// The machine's display modes, from SDL2, standing in for the platform's mode enumeration.
#pragma once

#include <vector>

#include "DisplayModes.h"

namespace quaverosetup {

// The resolutions SDL reports for the default display, in SDL's order, at most `limit` of
// them. Each is reported as a 16-bit mode: the tracker renders 16-bit frames on any desktop.
// Empty when SDL cannot start its video subsystem.
std::vector<DisplayMode> readSdlDisplayModes(int limit = kMaxDisplayModes);

}  // namespace quaverosetup
