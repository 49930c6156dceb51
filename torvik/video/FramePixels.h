// The conversions of decoded 16-bit 5-5-5 frame pixels into the display's layouts.
#pragma once

#include <cstdint>

// A 5-5-5 pixel in the layout of display format code 0 (5-6-5, the new lowest green bit 0).
constexpr uint16_t pixel555To565(uint16_t p)
{
    return static_cast<uint16_t>(((p & 0xFFE0) << 1) | (p & 0x1F));
}
// A 5-5-5 pixel in format code 2 (4-4-4: the top four bits of each channel).
constexpr uint16_t pixel555To444(uint16_t p)
{
    return static_cast<uint16_t>((((((p >> 1) & 0x3C00) | (p & 0x3C0)) >> 1) | (p & 0x1E)) >> 1);
}

// The 5-5-5 pixel `x` of a bitmap row (little-endian pixels, at any alignment).
inline uint16_t pixel555At(const unsigned char* row, int x)
{
    return static_cast<uint16_t>(row[2 * x] | row[2 * x + 1] << 8);
}

// Converts `width` pixels of a 5-5-5 bitmap row into `out` for display format code 0, 1 or 2;
// false (nothing written) for any other code.
bool convert555Row(int formatCode, const unsigned char* in, uint16_t* out, int width);
