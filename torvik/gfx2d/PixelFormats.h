// The three kinds of pixel format (5-6-5, 5-5-5 and generic from masks), the format code a
// screen records for its layout, and inline forms of the two fast layouts for pixel loops.
#pragma once

#include "torvik/PixelFormat.h"

constexpr unsigned long kRed565 = 0xF800, kGreen565 = 0x07E0, kBlue565 = 0x001F;
constexpr unsigned long kRed555 = 0x7C00, kGreen555 = 0x03E0, kBlue555 = 0x001F;

// 0 = 5-6-5, 1 = 5-5-5, 2 = 4-4-4, 3 = 8-8-8, 4 = anything else.
int pixelFormatCode(unsigned long redMask, unsigned long greenMask, unsigned long blueMask);

// A new format of the kind the three masks choose (compared exactly); the caller owns it.
PixelFormat* newPixelFormat(unsigned long redMask, unsigned long greenMask, unsigned long blueMask);

inline bool is565(const PixelFormat& f)
{
    return f.redMask == kRed565 && f.greenMask == kGreen565 && f.blueMask == kBlue565;
}
inline bool is555(const PixelFormat& f)
{
    return f.redMask == kRed555 && f.greenMask == kGreen555 && f.blueMask == kBlue555;
}

namespace rgb565 {
inline unsigned short make(int r, int g, int b)
{
    return static_cast<unsigned short>(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | ((b >> 3) & 0x1F));
}
inline unsigned long split(unsigned pixel)
{
    unsigned R = (pixel >> 11) & 0x1F, G = (pixel >> 5) & 0x3F, B = pixel & 0x1F;
    unsigned long red = (R << 3) | (R >> 2), green = (G << 2) | (G >> 4), blue = (B << 3) | (B >> 2);
    return (red << 16) | (green << 8) | blue;
}
}  // namespace rgb565

namespace rgb555 {
inline unsigned short make(int r, int g, int b)
{
    return static_cast<unsigned short>(((r & 0xF8) << 7) | ((g & 0xF8) << 2) | ((b >> 3) & 0x1F));
}
inline unsigned long split(unsigned pixel)
{
    unsigned R = (pixel >> 10) & 0x1F, G = (pixel >> 5) & 0x1F, B = pixel & 0x1F;
    unsigned long red = (R << 3) | (R >> 2), green = (G << 3) | (G >> 2), blue = (B << 3) | (B >> 2);
    return (red << 16) | (green << 8) | blue;
}
}  // namespace rgb555
