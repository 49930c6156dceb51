// Pixel formats: the field description every kind fills from its masks, the fast 5-6-5 and
// 5-5-5 conversions, and the generic conversion for any other masks.
#include "gfx2d/PixelFormats.h"

#include <bit>

namespace {

// Converts between 8-bit colour components and 16-bit pixels laid out by three colour masks. The
// base constructor turns each mask into a bit count and a shift, which the generic class uses for
// its arithmetic, while the two fast classes go straight to the inline functions. newPixelFormat
// picks the class by comparing the masks exactly, and pixelFormatCode numbers the layout by the
// same kind of comparison.
int fieldBits(unsigned long mask) { return std::popcount(mask); }
int fieldShift(unsigned long mask) { return mask ? std::countr_zero(mask) : 0; }

class PixelFormat565 final : public PixelFormat {
public:
    PixelFormat565()
        : PixelFormat(kRed565, kGreen565, kBlue565)
    {
    }
    unsigned short makeColor(int r, int g, int b) override { return rgb565::make(r, g, b); }
    unsigned long splitColor(unsigned pixel) override { return rgb565::split(pixel); }
};

class PixelFormat555 final : public PixelFormat {
public:
    PixelFormat555()
        : PixelFormat(kRed555, kGreen555, kBlue555)
    {
    }
    unsigned short makeColor(int r, int g, int b) override { return rgb555::make(r, g, b); }
    unsigned long splitColor(unsigned pixel) override { return rgb555::split(pixel); }
};

class GenericPixelFormat final : public PixelFormat {
public:
    GenericPixelFormat(unsigned long red, unsigned long green, unsigned long blue)
        : PixelFormat(red, green, blue)
    {
    }

    unsigned short makeColor(int r, int g, int b) override
    {
        // The fields are joined by OR, so a component above 255 spills into the field above: with
        // a 6-bit green at shift 5, 256 becomes 64 and lands on bit 11.
        unsigned long pixel = (widen(r, redBits) << redShift) | (widen(g, greenBits) << greenShift)
            | (widen(b, blueBits) << blueShift);
        return static_cast<unsigned short>(pixel);
    }

    unsigned long splitColor(unsigned pixel) override
    {
        // With the higher bits cleared, any part of a mask past bit 15 reads as zero.
        pixel &= 0xFFFF;
        unsigned long red = narrow((pixel & redMask) >> redShift, redBits);
        unsigned long green = narrow((pixel & greenMask) >> greenShift, greenBits);
        unsigned long blue = narrow((pixel & blueMask) >> blueShift, blueBits);
        return (red << 16) | (green << 8) | blue;
    }

private:
    // An 8-bit component to a field of n bits; the component is deliberately not masked.
    static unsigned long widen(int v, int n)
    {
        unsigned long u = static_cast<unsigned long>(static_cast<unsigned>(v));
        if (n == 8)
            return u;
        if (n < 8)
            return u >> (8 - n);
        // The component's top bits fill the added low ones, so full stays full: for 10 bits, 255
        // gives 1020 | 3 = 1023. Past 16 bits the right shift would be negative, so the low bits
        // stay zero.
        unsigned long low = n <= 16 ? (u >> (16 - n)) & ((1ul << (n - 8)) - 1) : 0;
        return (u << (n - 8)) | low;
    }

    // A field of n bits to 8 bits, the top bits replicated into the low ones from 4 bits up.
    static unsigned long narrow(unsigned long v, int n)
    {
        if (n == 8)
            return v;
        if (n > 8)
            return v >> (n - 8);
        // For 5 bits, 31 gives 248 | 7 = 255. Below 4 bits, 2 * n - 8 would be negative, so the
        // field is only shifted: 7 in 3 bits gives 224.
        if (n >= 4)
            return (v << (8 - n)) | ((v >> (2 * n - 8)) & ((1ul << (8 - n)) - 1));
        return v << (8 - n);
    }
};

}  // namespace

// The mask 0x07E0 gives 6 bits at shift 5. A bit count equals the field's width only when the
// mask's bits are contiguous.
PixelFormat::PixelFormat(unsigned long red, unsigned long green, unsigned long blue)
    : redMask(red)
    , redBits(fieldBits(red))
    , redShift(fieldShift(red))
    , greenMask(green)
    , greenBits(fieldBits(green))
    , greenShift(fieldShift(green))
    , blueMask(blue)
    , blueBits(fieldBits(blue))
    , blueShift(fieldShift(blue))
{
}

int pixelFormatCode(unsigned long redMask, unsigned long greenMask, unsigned long blueMask)
{
    if (redMask == 0xFF0000 && greenMask == 0x00FF00 && blueMask == 0x0000FF)
        return 3;
    if (redMask == kRed565 && greenMask == kGreen565 && blueMask == kBlue565)
        return 0;
    if (redMask == kRed555 && greenMask == kGreen555 && blueMask == kBlue555)
        return 1;
    if (redMask == 0x0F00 && greenMask == 0x00F0 && blueMask == 0x000F)
        return 2;
    return 4;
}

PixelFormat* newPixelFormat(unsigned long redMask, unsigned long greenMask, unsigned long blueMask)
{
    if (redMask == kRed565 && greenMask == kGreen565 && blueMask == kBlue565)
        return new PixelFormat565;
    if (redMask == kRed555 && greenMask == kGreen555 && blueMask == kBlue555)
        return new PixelFormat555;
    // 4-4-4 and 8-8-8 also end here, although pixelFormatCode gives them codes of their own.
    return new GenericPixelFormat(redMask, greenMask, blueMask);
}
