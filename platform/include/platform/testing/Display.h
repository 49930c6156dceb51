// The virtual machine's display for tests: display drivers with their capabilities and video
// memory, the resolutions offered, lost surfaces, a busy display for Flip, and what was last
// presented. Included by platform/testing.h.
#pragma once

#include "platform/ddraw.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform::testing {

struct DisplayDriverSettings {
    std::string name = "display";
    std::string description = "Primary Display Driver";
    GUID guid{};                // the first driver is the primary one, listed without GUID
    uint32_t videoMemory = 16u << 20;
    bool has3D = false;
    bool gamma = true;
    bool stretch = false;       // "hardware" scaling for Blt with DDBLT_DDFX
    bool mirror = false;        // "hardware" mirror effects
    bool rotation = false;      // "hardware" rotation effects and free angles
    bool modes555 = false;      // 16-bit modes in 5-5-5
    std::vector<DWORD> halZBufferDepths;
    std::vector<DWORD> softwareZBufferDepths{16, 32};
};

// Restores the default display: one primary driver, the default resolutions, no mode set, no
// frame presented.
void resetDisplay();
// Replaces the machine's display drivers (the first is the primary one).
void setDisplayDrivers(const std::vector<DisplayDriverSettings>& drivers);
// Changes the first driver only.
void setPrimaryDriver(const DisplayDriverSettings& driver);
DisplayDriverSettings primaryDriver();
void setDisplayResolutions(const std::vector<std::pair<int, int>>& resolutions);

// Every live surface reports itself lost until restored.
void loseAllSurfaces();
// The next `times` flips answer DDERR_WASSTILLDRAWING.
void setFlipBusy(int times);

struct PresentedFrame {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    std::vector<uint16_t> pixels;  // 16-bit frames as shown; deeper ones converted to 5-6-5
    std::vector<uint8_t> rgb;      // red, green, blue per pixel, gamma applied
    HWND window = nullptr;
    int count = 0;                 // frames presented since the reset
};
PresentedFrame lastPresentedFrame();

struct CurrentDisplayMode {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    bool fullScreen = false;  // false: the desktop's mode
};
CurrentDisplayMode currentDisplayMode();

}  // namespace platform::testing
