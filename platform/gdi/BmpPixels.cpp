// The BMP decoder's pixel readers for uncompressed rows: palette indices of 1, 2, 4 and 8 bits,
// 24-bit blue-green-red, and 16- or 32-bit pixels cut apart by colour masks. The RLE codings
// are in BmpRle.cpp.
#include "gdi/BmpDecode.h"

#include "platform/endian.h"

#include <bit>

namespace platform::gdi {

namespace {

// One colour channel of a masked pixel, widened or narrowed to 8 bits by repeating its top
// bits (so a full field is 255).
struct Channel {
    uint32_t mask;
    int shift;
    int bits;
    uint8_t widen[256];

    explicit Channel(uint32_t m)
        : mask(m)
        , shift(m ? std::countr_zero(m) : 0)
        , bits(std::popcount(m))
    {
        // Indexed and 24-bit files have no masks: nothing to widen.
        for (uint32_t v = 0; bits > 0 && bits < 8 && v < (1u << bits); ++v) {
            uint32_t r = 0;
            for (int filled = 0; filled < 8; filled += bits)
                r |= (v << (8 - bits)) >> filled;
            widen[v] = uint8_t(r);
        }
    }
    uint32_t operator()(uint32_t pixel) const
    {
        uint32_t v = (pixel & mask) >> shift;
        return bits >= 8 ? v >> (bits - 8) : widen[v];
    }
};

size_t rowStride(const BmpLayout& layout)
{
    return (size_t(layout.width) * size_t(layout.bitsPerPixel) + 31) / 32 * 4;
}

bool indexedRow(const BmpLayout& layout, const uint8_t* row, uint32_t* out)
{
    const int bits = layout.bitsPerPixel;
    const size_t count = layout.palette.size();
    const int perByte = 8 / bits;
    const unsigned fieldMask = (1u << bits) - 1;
    for (int x = 0; x < layout.width; ++x) {
        const int slot = x % perByte;
        const unsigned index = (row[x / perByte] >> (8 - bits * (slot + 1))) & fieldMask;
        if (index >= count)
            return false;
        out[x] = layout.palette[index];
    }
    return true;
}

void rgb24Row(int width, const uint8_t* row, uint32_t* out)
{
    for (int x = 0; x < width; ++x, row += 3)
        out[x] = (uint32_t(row[2]) << 16) | (uint32_t(row[1]) << 8) | row[0];
}

}  // namespace

bool decodeBmpPixels(const BmpLayout& layout, const uint8_t* data, uint32_t* out)
{
    if (layout.coding == BmpCoding::Rle8 || layout.coding == BmpCoding::Rle4)
        return decodeBmpRle(layout, data, out);

    const size_t stride = rowStride(layout);
    const size_t lastRow = (size_t(layout.width) * size_t(layout.bitsPerPixel) + 7) / 8;
    // The last row may end without its padding; anything shorter is a truncated file.
    if (stride * size_t(layout.height - 1) + lastRow > layout.pixelBytes)
        return false;

    const Channel red(layout.masks[0]), green(layout.masks[1]), blue(layout.masks[2]);
    const uint8_t* pixels = data + layout.pixelOffset;
    for (int y = 0; y < layout.height; ++y) {
        const int fileRow = layout.topDown ? y : layout.height - 1 - y;
        const uint8_t* row = pixels + stride * size_t(fileRow);
        uint32_t* target = out + size_t(y) * size_t(layout.width);
        switch (layout.coding) {
        case BmpCoding::Indexed:
            if (!indexedRow(layout, row, target))
                return false;
            break;
        case BmpCoding::Rgb24:
            rgb24Row(layout.width, row, target);
            break;
        case BmpCoding::Masks:
            for (int x = 0; x < layout.width; ++x) {
                const uint32_t p
                    = layout.bitsPerPixel == 16 ? le::get16(row + 2 * x) : le::get32(row + 4 * x);
                target[x] = (red(p) << 16) | (green(p) << 8) | blue(p);
            }
            break;
        default:
            return false;
        }
    }
    return true;
}

}  // namespace platform::gdi
