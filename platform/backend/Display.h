// The display service family of a backend: the display drivers and resolutions the machine
// offers, the display mode, and showing a frame of the front buffer in a window. The sdl side
// converts the frame into the window (scaled when a full-screen mode differs from the window);
// the virtual side keeps the frame for tests. The DirectDraw stand-in converts through the
// gamma ramp (display ramps are unreliable on Linux, so the effect is applied here).
#pragma once

#include "platform/ddraw.h"
#include "raster/RenderTarget.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

// One display driver as DirectDrawEnumerateA lists it, with what its "hardware" offers.
struct DisplayDriver {
    std::string name = "display";
    std::string description = "Primary Display Driver";
    GUID guid{};                  // the first driver is the primary one and is listed without GUID
    uint32_t videoMemory = 16u << 20;
    bool has3D = false;           // DDCAPS_3D
    bool gamma = true;            // DDCAPS2_PRIMARYGAMMA
    bool stretch = false;         // Blt with DDBLT_DDFX may scale
    bool mirror = false;          // mirror effects
    bool rotation = false;        // rotation effects and free angles
    bool modes555 = false;        // 16-bit modes in 5-5-5 instead of 5-6-5
    std::vector<DWORD> halZBufferDepths;                // empty: no hardware 3D device
    std::vector<DWORD> softwareZBufferDepths{16, 32};
};

struct Resolution {
    int width = 0;
    int height = 0;
    bool operator==(const Resolution&) const = default;
};

struct DisplayMode {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    bool fullScreen = false;  // a mode was set (not the desktop's)
};

// A frame of the front buffer on its way to the screen: the part of the surface to show, and
// the gamma ramp to show it through.
struct FrameView : RenderTarget {
    const DDGAMMARAMP* gamma = nullptr;  // null: identity
};

// Writes the frame as 0x00RRGGBB words (gamma applied), `pitch` bytes per output row.
void convertFrameToXRGB(const FrameView& frame, uint32_t* out, int outPitch);

class DisplayBackend {
public:
    virtual ~DisplayBackend() = default;
    virtual std::vector<DisplayDriver> drivers() = 0;
    // Resolutions for display modes (each offered at 16 bits and at the desktop's depth).
    virtual std::vector<Resolution> resolutions() = 0;
    virtual DisplayMode currentMode() = 0;
    // Switches to a full-screen mode for the window, and back to the desktop.
    virtual void setMode(HWND window, int width, int height, int bitsPerPixel) = 0;
    virtual void restoreMode(HWND window) = 0;
    // Shows a frame in the window's client area (null window: the whole display).
    virtual void present(HWND window, const FrameView& frame) = 0;
};

// The chosen backend's display.
DisplayBackend& display();

namespace sdl {
DisplayBackend& displayBackend();
}

// The virtual machine's display, set up and inspected by the test API.
namespace virtualdisplay {

struct Frame {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    std::vector<uint16_t> pixels16;  // 16-bit frames: the raw pixels; others: as 5-6-5
    std::vector<uint8_t> rgb;        // red, green, blue per pixel, gamma applied
    HWND window = nullptr;
    int count = 0;                   // frames presented since the last reset
};

struct State {
    std::vector<DisplayDriver> drivers{DisplayDriver{}};
    std::vector<Resolution> resolutions{{320, 240}, {640, 480}, {800, 600}, {1024, 768}};
    DisplayMode mode;
    Frame frame;
};

// The state and the lock that guards it.
State& state();
std::mutex& lock();
void reset();
DisplayBackend& backend();

}  // namespace virtualdisplay

}  // namespace platform
