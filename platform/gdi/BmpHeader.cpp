// The BMP decoder's header reader: the file header, the info header of each version, the colour
// masks and the palette, each checked against the file's real size before it is trusted.
#include "gdi/BmpDecode.h"

#include "platform/endian.h"

namespace platform::gdi {

namespace {

constexpr size_t kFileHeader = 14;
constexpr uint32_t kCoreHeader = 12;

enum Compression : uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3, kAlphaBitfields = 6 };

using le::get16;
using le::get32;
int32_t s32(const uint8_t* p) { return static_cast<int32_t>(get32(p)); }

// The Windows header versions: core (OS/2 1.x), info, V2, V3, V4 and V5. OS/2 2.x headers (16
// to 64 bytes) mean other things by the same compression numbers, so they are not guessed at.
bool knownHeaderSize(uint32_t size)
{
    return size == kCoreHeader || size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

// A colour mask must be one run of set bits.
bool contiguous(uint32_t mask)
{
    if (mask == 0)
        return false;
    while (!(mask & 1))
        mask >>= 1;
    return (mask & (mask + 1)) == 0;
}

bool validMasks(const uint32_t (&masks)[3], int bitsPerPixel)
{
    uint32_t seen = 0;
    for (uint32_t m : masks) {
        if (!contiguous(m) || (seen & m))
            return false;
        if (bitsPerPixel == 16 && (m >> 16))
            return false;
        seen |= m;
    }
    return true;
}

// Resolutions that no device has (one axis thousands of times denser than the other) come
// from a damaged header; zero means "not given".
bool plausibleDensity(int32_t x, int32_t y)
{
    if (x < 0 || y < 0)
        return false;
    if (x == 0 || y == 0)
        return true;
    int64_t high = x > y ? x : y, low = x > y ? y : x;
    return high <= low * 1000;
}

bool codingFor(int bits, uint32_t compression, BmpCoding& coding)
{
    switch (bits) {
    case 1:
    case 2:
        coding = BmpCoding::Indexed;
        return compression == kRgb;
    case 4:
        coding = compression == kRle4 ? BmpCoding::Rle4 : BmpCoding::Indexed;
        return compression == kRgb || compression == kRle4;
    case 8:
        coding = compression == kRle8 ? BmpCoding::Rle8 : BmpCoding::Indexed;
        return compression == kRgb || compression == kRle8;
    case 16:
    case 32:
        coding = BmpCoding::Masks;
        return compression == kRgb || compression == kBitfields || compression == kAlphaBitfields;
    case 24:
        coding = BmpCoding::Rgb24;
        return compression == kRgb;
    default:
        return false;
    }
}

}  // namespace

bool readBmpLayout(const uint8_t* data, size_t size, BmpLayout& layout)
{
    if (size < kFileHeader + 4 || data[0] != 'B' || data[1] != 'M')
        return false;
    // A file that claims to be longer than it is was cut short.
    if (get32(data + 2) > size)
        return false;
    const size_t offBits = get32(data + 10);
    const uint32_t headerSize = get32(data + 14);
    if (!knownHeaderSize(headerSize) || kFileHeader + headerSize > size)
        return false;
    const uint8_t* h = data + kFileHeader;
    const bool core = headerSize == kCoreHeader;

    int64_t width, height;
    unsigned planes, bits;
    uint32_t compression = kRgb, imageSize = 0, colorsUsed = 0;
    if (core) {
        width = get16(h + 4);
        height = get16(h + 6);
        planes = get16(h + 8);
        bits = get16(h + 10);
    } else {
        width = s32(h + 4);
        height = s32(h + 8);
        planes = get16(h + 12);
        bits = get16(h + 14);
        compression = get32(h + 16);
        imageSize = get32(h + 20);
        if (!plausibleDensity(s32(h + 24), s32(h + 28)))
            return false;
        colorsUsed = get32(h + 32);
    }
    layout.topDown = height < 0;
    if (layout.topDown)
        height = -height;
    if (planes != 1 || width <= 0 || height <= 0 || width > kBmpMaxSide || height > kBmpMaxSide
        || width * height > kBmpMaxPixels)
        return false;
    layout.width = int(width);
    layout.height = int(height);
    layout.bitsPerPixel = int(bits);
    if (!codingFor(layout.bitsPerPixel, compression, layout.coding))
        return false;
    const bool rle = layout.coding == BmpCoding::Rle8 || layout.coding == BmpCoding::Rle4;
    if (rle && layout.topDown)
        return false;

    size_t paletteStart = kFileHeader + headerSize;
    if (layout.coding == BmpCoding::Masks) {
        if (compression == kRgb) {
            if (bits == 16) {
                layout.masks[0] = 0x7C00, layout.masks[1] = 0x03E0, layout.masks[2] = 0x001F;
            } else {
                layout.masks[0] = 0xFF0000, layout.masks[1] = 0x00FF00, layout.masks[2] = 0x0000FF;
            }
        } else {
            // An info header is followed by the masks; later versions hold them inside.
            const uint8_t* m = h + 40;
            if (headerSize == 40) {
                const size_t maskBytes = compression == kAlphaBitfields ? 16 : 12;
                if (paletteStart + maskBytes > size)
                    return false;
                paletteStart += maskBytes;
            }
            for (int i = 0; i < 3; ++i)
                layout.masks[i] = get32(m + 4 * i);
            if (!validMasks(layout.masks, layout.bitsPerPixel))
                return false;
        }
    }

    if (offBits < paletteStart || offBits >= size)
        return false;
    layout.pixelOffset = offBits;
    layout.pixelBytes = size - offBits;
    if (imageSize > layout.pixelBytes)
        return false;
    if (rle && imageSize != 0)
        layout.pixelBytes = imageSize;

    layout.palette.clear();
    if (layout.bitsPerPixel <= 8) {
        const size_t entry = core ? 3 : 4;
        const size_t room = (offBits - paletteStart) / entry;
        const size_t indexable = size_t(1) << layout.bitsPerPixel;
        size_t count;
        if (colorsUsed != 0) {
            // A palette that runs into the pixels is a header that lies.
            if (colorsUsed > room)
                return false;
            count = colorsUsed;
        } else {
            count = indexable < room ? indexable : room;
        }
        if (count == 0)
            return false;
        if (count > indexable)
            count = indexable;
        layout.palette.resize(count);
        const uint8_t* p = data + paletteStart;
        for (size_t i = 0; i < count; ++i, p += entry)
            layout.palette[i] = (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
    }
    return true;
}

}  // namespace platform::gdi
