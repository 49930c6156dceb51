// The virtual machine's display for tests: display drivers with their capabilities and video
// memory, the resolutions offered, lost surfaces, a busy display for Flip, and what was last
// presented. Included by platform/testing.h.
#pragma once

#include "platform/ddraw.h"
#include "platform/machine.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform::testing {

using DisplayDriverSettings = platform::DisplayDriver;
using PresentedFrame = platform::PresentedFrame;
using CurrentDisplayMode = platform::DisplayMode;

// Restores the default display: one primary driver, the default resolutions, no mode set, no
// frame presented.
void resetDisplay();
// Replaces the machine's display drivers (the first is the primary one).
void setDisplayDrivers(const std::vector<DisplayDriverSettings>& drivers);
// Changes the first driver only.
void setPrimaryDriver(const DisplayDriverSettings& driver);
DisplayDriverSettings primaryDriver();
void setDisplayResolutions(const std::vector<Resolution>& resolutions);

// Every live surface reports itself lost until restored.
void loseAllSurfaces();
// The next `times` flips answer DDERR_WASSTILLDRAWING.
void setFlipBusy(int times);

PresentedFrame lastPresentedFrame();

CurrentDisplayMode currentDisplayMode();

}  // namespace platform::testing
