// The BMP decoder behind LoadImageA: Windows bitmap files of every header version (core, info,
// V2, V3, V4, V5), 1, 2, 4, 8, 16, 24 and 32 bits per pixel, palettes, BI_RLE4, BI_RLE8,
// BI_BITFIELDS and BI_ALPHABITFIELDS, bottom-up and top-down rows. Files come from outside, so
// every size, offset and run is checked against the file before it is used: a file that lies
// is refused, never read past its end. Stands on nothing but the standard library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::gdi {

// Images are refused beyond these: a side larger than a surface may be, or more pixels than a
// picture in memory may reasonably hold (256 MiB as 32-bit pixels).
constexpr int kBmpMaxSide = 16384;
constexpr int64_t kBmpMaxPixels = int64_t(1) << 26;

enum class BmpCoding { Indexed, Rle8, Rle4, Rgb24, Masks };

// What the headers say, checked: everything decodePixels needs.
struct BmpLayout {
    int width = 0;
    int height = 0;  // always positive
    bool topDown = false;
    int bitsPerPixel = 0;
    BmpCoding coding = BmpCoding::Indexed;
    uint32_t masks[3] = {0, 0, 0};  // red, green, blue of BmpCoding::Masks
    std::vector<uint32_t> palette;  // 0x00RRGGBB
    size_t pixelOffset = 0;
    size_t pixelBytes = 0;  // bytes from pixelOffset that belong to the pixels
};

// Reads and checks the file and info headers, the masks and the palette of the BMP file in
// data[0, size). False for anything that is not a BMP file of a kind listed above, or whose
// sizes, offsets or palette do not fit the file.
bool readBmpLayout(const uint8_t* data, size_t size, BmpLayout& layout);

// Decodes the pixels into `out` (width x height values 0x00RRGGBB, top row first). False when
// the pixel data is truncated, an RLE run or delta leaves the image, or an index lies beyond the
// palette; `out` then holds a partial picture and must not be used.
bool decodeBmpPixels(const BmpLayout& layout, const uint8_t* data, uint32_t* out);

// The RLE part of decodeBmpPixels. Pixels that the runs skip (deltas, early ends of line or of
// bitmap) get palette entry 0, as in a zeroed index buffer.
bool decodeBmpRle(const BmpLayout& layout, const uint8_t* data, uint32_t* out);

}  // namespace platform::gdi
