// The records of a machine under the platform layer: what its display offers (drivers,
// resolutions, the mode), the frame it last showed, its audio format, and the messages a window
// procedure received. Declared once here, for the backends that fill them and the test API that
// sets them up and reads them back. Internal to the platform layer and its tests; not installed.
#pragma once

#include "platform/types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// One display driver as DirectDrawEnumerateA lists it, with what its "hardware" offers.
struct DisplayDriver {
    std::string name = "display";
    std::string description = "Primary Display Driver";
    GUID guid{};  // the first driver is the primary one and is listed without GUID
    uint32_t videoMemory = 16u << 20;
    bool has3D = false;  // DDCAPS_3D
    bool gamma = true;  // DDCAPS2_PRIMARYGAMMA
    bool stretch = false;  // Blt with DDBLT_DDFX may scale
    bool mirror = false;  // mirror effects
    bool rotation = false;  // rotation effects and free angles
    bool modes555 = false;  // 16-bit modes in 5-5-5 instead of 5-6-5
    std::vector<DWORD> halZBufferDepths;  // empty: no hardware 3D device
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

// A frame as the display showed it.
struct PresentedFrame {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    std::vector<uint16_t> pixels;  // 16-bit frames as shown; deeper ones converted to 5-6-5
    std::vector<uint8_t> rgb;  // red, green, blue per pixel, gamma applied
    HWND window = nullptr;
    int count = 0;  // frames presented since the display's reset
};

// Interleaved PCM: 8-bit unsigned or 16-bit signed native-endian, one or two channels.
struct AudioFormat {
    int rate = 44100;
    int bits = 16;
    int channels = 2;

    int blockAlign() const { return bits / 8 * channels; }
    bool operator==(const AudioFormat&) const = default;
};

// One message as a window procedure received it.
struct MessageRecord {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

}  // namespace platform
