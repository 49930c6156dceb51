// The display's pixel layout: turns 8-bit red, green and blue into a 16-bit pixel and back.
// One object per display, shared by the screen and every surface made after it; it lasts as
// long as the last of them, so a bitmap that outlives its screen still converts colours.
#pragma once

#include "torvik/Export.h"

// The 16-bit pixel layout of the display, from its three channel masks.
class TORVIK_API PixelFormat {
public:
    // 8-bit components (0 to 255) to a pixel; the fast layouts use only the low 8 bits.
    virtual unsigned short makeColor(int r, int g, int b) = 0;
    // A pixel (its low 16 bits) to 0x00RRGGBB, the top bits of each field replicated below.
    virtual unsigned long splitColor(unsigned pixel) = 0;

    virtual ~PixelFormat() = default;

    // Mask of each field, number of set bits in it and index of its lowest set bit.
    unsigned long redMask = 0;
    int redBits = 0;
    int redShift = 0;
    unsigned long greenMask = 0;
    int greenBits = 0;
    int greenShift = 0;
    unsigned long blueMask = 0;
    int blueBits = 0;
    int blueShift = 0;

protected:
    // The layout of the three channel masks; the library makes the display's own.
    PixelFormat(unsigned long red, unsigned long green, unsigned long blue);
};
