// The virtual machine's display: the drivers and resolutions it offers, the mode it was switched
// to and the last frame presented, set up and inspected by the test API (testing/Display.h).
#pragma once

#include "backend/Display.h"

#include <mutex>

namespace platform::virtualdisplay {

struct State {
    std::vector<DisplayDriver> drivers{DisplayDriver{}};
    std::vector<Resolution> resolutions{{320, 240}, {640, 480}, {800, 600}, {1024, 768}};
    DisplayMode mode;
    PresentedFrame frame;
};

// The state and the lock that guards it.
State& state();
std::mutex& lock();
void reset();

DisplayBackend& display();

}  // namespace platform::virtualdisplay
