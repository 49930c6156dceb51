// Showing the front buffer: the conversion of a frame to 8-8-8 through the gamma ramp (a table
// per channel value, so a frame costs one lookup per pixel for 16-bit layouts).
#include "backend/Display.h"
#include "ddraw/PixelFormat.h"

#include <cstring>
#include <vector>

namespace platform {

// Converts a frame row by row into 32-bit pixels with red in bits 16 to 23, applying the gamma
// ramp if the frame has one. Two-byte pixels go through a 65536-entry table kept per thread
// together with the masks and ramp it was built from; other sizes are converted one pixel at a
// time. Both pitches are in bytes, so rows are located through byte pointers, and the top byte of
// each output pixel is zero.
void convertFrameToXRGB(const FrameView& frame, uint32_t* out, int outPitch)
{
    using ddraw::Channel;
    Channel red = Channel::of(frame.redMask), green = Channel::of(frame.greenMask),
            blue = Channel::of(frame.blueMask);
    // The ramp holds 16-bit levels, of which the upper byte is kept. The index stays within 0 to
    // 255 because extract returns 8 bits; without a table the value passes unchanged.
    auto ramp
        = [&](const WORD* table, uint32_t v) { return table ? static_cast<uint32_t>(table[v] >> 8) : v; };
    const WORD* r = frame.gamma ? frame.gamma->red : nullptr;
    const WORD* g = frame.gamma ? frame.gamma->green : nullptr;
    const WORD* b = frame.gamma ? frame.gamma->blue : nullptr;
    auto convert = [&](uint32_t p) {
        return (ramp(r, red.extract(p)) << 16) | (ramp(g, green.extract(p)) << 8) | ramp(b, blue.extract(p));
    };

    if (frame.bytesPerPixel == 2) {
        // The table depends only on the layout and the ramp, which rarely change between frames.
        thread_local std::vector<uint32_t> table(65536);
        thread_local uint32_t masks[3] = {0, 0, 0};
        thread_local bool ramped = false;
        thread_local DDGAMMARAMP lastRamp{};
        // The ramp is compared by content, since a caller may change its entries in place. The
        // initial state also agrees with itself: with zero masks and no ramp every pixel converts
        // to 0, which is what the fresh table holds.
        bool same = masks[0] == frame.redMask && masks[1] == frame.greenMask && masks[2] == frame.blueMask
            && ramped == (frame.gamma != nullptr)
            && (!frame.gamma || std::memcmp(&lastRamp, frame.gamma, sizeof lastRamp) == 0);
        if (!same) {
            for (uint32_t p = 0; p < 65536; ++p)
                table[p] = convert(p);
            // What the comparison reads must be updated along with the table, or a later frame
            // would be shown with the colours of another layout or ramp.
            masks[0] = frame.redMask;
            masks[1] = frame.greenMask;
            masks[2] = frame.blueMask;
            ramped = frame.gamma != nullptr;
            if (frame.gamma)
                lastRamp = *frame.gamma;
        }
        for (int y = 0; y < frame.height; ++y) {
            const uint8_t* row = frame.bits + static_cast<ptrdiff_t>(y) * frame.pitch;
            uint32_t* dst = reinterpret_cast<uint32_t*>(
                reinterpret_cast<uint8_t*>(out) + static_cast<ptrdiff_t>(y) * outPitch);
            for (int x = 0; x < frame.width; ++x) {
                uint16_t p;
                std::memcpy(&p, row + 2 * x, 2);
                dst[x] = table[p];
            }
        }
        return;
    }
    for (int y = 0; y < frame.height; ++y) {
        const uint8_t* row = frame.bits + static_cast<ptrdiff_t>(y) * frame.pitch;
        uint32_t* dst = reinterpret_cast<uint32_t*>(
            reinterpret_cast<uint8_t*>(out) + static_cast<ptrdiff_t>(y) * outPitch);
        for (int x = 0; x < frame.width; ++x)
            dst[x] = convert(
                ddraw::loadPixel(row + static_cast<ptrdiff_t>(x) * frame.bytesPerPixel, frame.bytesPerPixel));
    }
}

}  // namespace platform
