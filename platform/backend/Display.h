// The display service family of a backend: the display drivers and resolutions the machine
// offers, the display mode, and showing a frame of the front buffer in a window. The sdl side
// converts the frame into the window (scaled when a full-screen mode differs from the window);
// the virtual side keeps the frame for tests. The DirectDraw stand-in converts through the
// gamma ramp (display ramps are unreliable on Linux, so the effect is applied here).
#pragma once

#include "platform/ddraw.h"
#include "platform/machine.h"
#include "raster/RenderTarget.h"

#include <cstdint>
#include <vector>

namespace platform {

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

// The chosen backend's display (backend().display()).
DisplayBackend& display();

}  // namespace platform
