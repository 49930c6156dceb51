// Pixel layouts: validation of DDPIXELFORMAT and channel conversions.
#include "ddraw/PixelFormat.h"

#include <bit>
#include <cstring>
#include <initializer_list>

namespace platform::ddraw {

// Turns a pixel format description into a checked Layout and moves colours between its pixels and
// 8-bit channels. Layout::from validates the masks and reduces each to a Channel (mask, shift,
// width), on which pack and unpack then work through place and extract. Those two rely on a mask
// being one unbroken run of bits, which Layout::from enforces but Channel::of does not. loadPixel
// and storePixel handle the raw bytes and know nothing of channels.
Channel Channel::of(uint32_t mask)
{
    Channel c;
    c.mask = mask;
    if (mask) {
        c.shift = std::countr_zero(mask);
        c.bits = std::popcount(mask);
    }
    return c;
}

uint32_t Channel::place(uint32_t value8) const
{
    if (!bits)
        return 0;
    value8 &= 0xFF;
    // A narrow channel drops low bits (200 in 5 bits is 200 >> 3 = 25), and a wide one gets zeros
    // below (255 in 10 bits is 1020).
    uint32_t v = bits >= 8 ? value8 << (bits - 8) : value8 >> (8 - bits);
    return (v << shift) & mask;
}

uint32_t Channel::extract(uint32_t pixel) const
{
    if (!bits)
        return 0;
    uint32_t v = (pixel & mask) >> shift;
    if (bits >= 8)
        return v >> (bits - 8);
    // Replicate the top bits downwards so that a full channel becomes 255.
    uint32_t out = 0;
    int filled = 0;
    while (filled < 8) {
        // For 5 bits holding 16, the first round gives 16 << 3 = 128 and the second 16 >> 2 = 4,
        // together 132. A negative shiftBy means that only the top bits of the value still fit.
        int shiftBy = 8 - filled - bits;
        out |= shiftBy >= 0 ? v << shiftBy : v >> -shiftBy;
        filled += bits;
    }
    return out & 0xFF;
}

namespace {

DDPIXELFORMAT rgbFormat(DWORD bits, DWORD r, DWORD g, DWORD b)
{
    DDPIXELFORMAT f{};
    f.dwSize = sizeof(DDPIXELFORMAT);
    f.dwFlags = DDPF_RGB;
    f.dwRGBBitCount = bits;
    f.dwRBitMask = r;
    f.dwGBitMask = g;
    f.dwBBitMask = b;
    return f;
}

Layout makeLayout(const DDPIXELFORMAT& f)
{
    Layout layout;
    Layout::from(f, layout);
    return layout;
}

}  // namespace

bool Layout::from(const DDPIXELFORMAT& f, Layout& layout)
{
    Layout out;
    out.format = f;
    out.format.dwSize = sizeof(DDPIXELFORMAT);
    // The z-buffer flag is tested first, so such a format skips the colour checks and its channels
    // stay empty.
    if (f.dwFlags & DDPF_ZBUFFER) {
        DWORD depth = f.dwZBufferBitDepth;
        if (depth != 16 && depth != 24 && depth != 32)
            return false;
        out.zBuffer = true;
        // A 24-bit depth value takes a four-byte cell, unlike a 24-bit colour pixel, which takes
        // three.
        out.bytesPerPixel = depth == 16 ? 2 : 4;
        layout = out;
        return true;
    }
    if (!(f.dwFlags & DDPF_RGB) || (f.dwFlags & (DDPF_FOURCC | DDPF_PALETTEINDEXED8)))
        return false;
    DWORD bits = f.dwRGBBitCount;
    if (bits != 16 && bits != 24 && bits != 32)
        return false;
    // Computed in 64 bits because shifting a 32-bit one by 32 is undefined.
    uint64_t limit = (uint64_t{1} << bits) - 1;
    uint32_t r = f.dwRBitMask, g = f.dwGBitMask, b = f.dwBBitMask;
    uint32_t a = (f.dwFlags & DDPF_ALPHAPIXELS) ? f.dwRGBAlphaBitMask : 0;
    if (!r || !g || !b || (r & g) || (r & b) || (g & b) || ((r | g | b) & a))
        return false;
    if ((r | g | b | a) > limit)
        return false;
    // A channel must be one run of bits.
    for (uint32_t m : {r, g, b}) {
        // Adding one to an unbroken run carries past it and leaves no common bit: 0x1F & 0x20 is
        // 0, while 0xF0F & 0xF10 leaves 0xF00. The shift count is valid because zero masks were
        // refused above.
        uint32_t shifted = m >> std::countr_zero(m);
        if ((shifted & (shifted + 1)) != 0)
            return false;
    }
    out.bytesPerPixel = static_cast<int>(bits / 8);
    out.red = Channel::of(r);
    out.green = Channel::of(g);
    out.blue = Channel::of(b);
    layout = out;
    return true;
}

Layout Layout::rgb565() { return makeLayout(rgbFormat(16, 0xF800, 0x07E0, 0x001F)); }
Layout Layout::rgb555() { return makeLayout(rgbFormat(16, 0x7C00, 0x03E0, 0x001F)); }
Layout Layout::xrgb8888() { return makeLayout(rgbFormat(32, 0xFF0000, 0x00FF00, 0x0000FF)); }

uint32_t Layout::pack(uint32_t rgb) const
{
    // No masking is needed here, since place keeps only the low 8 bits of its argument; the top
    // byte of rgb is ignored.
    return red.place(rgb >> 16) | green.place(rgb >> 8) | blue.place(rgb);
}

uint32_t Layout::unpack(uint32_t pixel) const
{
    return (red.extract(pixel) << 16) | (green.extract(pixel) << 8) | blue.extract(pixel);
}

uint32_t Layout::pixelMask() const
{
    // Four bytes are a case of their own because a shift by 32 would be undefined.
    return bytesPerPixel >= 4 ? 0xFFFFFFFFu : (1u << (8 * bytesPerPixel)) - 1;
}

uint32_t loadPixel(const uint8_t* at, int bytesPerPixel)
{
    switch (bytesPerPixel) {
    case 2: {
        uint16_t v;
        std::memcpy(&v, at, 2);
        return v;
    }
    case 3:
        // The lowest byte comes first, matching storePixel; reading four bytes instead would take
        // in the neighbouring pixel or run past the end of the last row.
        return at[0] | (at[1] << 8) | (at[2] << 16);
    default: {
        uint32_t v;
        std::memcpy(&v, at, 4);
        return v;
    }
    }
}

void storePixel(uint8_t* at, int bytesPerPixel, uint32_t pixel)
{
    switch (bytesPerPixel) {
    case 2: {
        uint16_t v = static_cast<uint16_t>(pixel);
        std::memcpy(at, &v, 2);
        break;
    }
    case 3:
        at[0] = static_cast<uint8_t>(pixel);
        at[1] = static_cast<uint8_t>(pixel >> 8);
        at[2] = static_cast<uint8_t>(pixel >> 16);
        break;
    default:
        std::memcpy(at, &pixel, 4);
        break;
    }
}

}  // namespace platform::ddraw
