// Pixel layouts of memory surfaces: what a DDPIXELFORMAT describes (bits per pixel and channel
// masks), checked once at surface creation, and the conversions between pixels and 8-bit
// colour channels used by GDI, presentation and format conversion. Stands on ddraw.h only.
#pragma once

#include "platform/ddraw.h"

#include <cstdint>

namespace platform::ddraw {

// One colour channel of a layout: its mask, the position of its lowest bit and its width.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    static Channel of(uint32_t mask);
    // An 8-bit component placed in the channel (its top bits).
    uint32_t place(uint32_t value8) const;
    // The channel's value widened to 8 bits, top bits replicated into the low ones.
    uint32_t extract(uint32_t pixel) const;
};

struct Layout {
    int bytesPerPixel = 2;
    bool zBuffer = false;
    Channel red, green, blue;
    DDPIXELFORMAT format{};

    // The layout a format describes, or false when no memory surface can hold it (only RGB
    // layouts of 16, 24 and 32 bits with disjoint masks, and z-buffers of 16, 24 or 32 bits).
    static bool from(const DDPIXELFORMAT& format, Layout& layout);
    static Layout rgb565();
    static Layout rgb555();
    static Layout xrgb8888();

    bool sameAs(const Layout& other) const
    {
        return bytesPerPixel == other.bytesPerPixel && zBuffer == other.zBuffer && red.mask == other.red.mask
            && green.mask == other.green.mask && blue.mask == other.blue.mask;
    }
    // 0x00RRGGBB to a pixel and back.
    uint32_t pack(uint32_t rgb) const;
    uint32_t unpack(uint32_t pixel) const;
    // All bits a pixel of this layout uses.
    uint32_t pixelMask() const;
};

// Reads and writes one pixel of 2, 3 or 4 bytes.
uint32_t loadPixel(const uint8_t* at, int bytesPerPixel);
void storePixel(uint8_t* at, int bytesPerPixel, uint32_t pixel);

}  // namespace platform::ddraw
