// Rows of planar 8-bit YUV (the 4:2:0 and 4:2:2 pictures most decoders give) to rows of 24-bit
// blue-green-red pixels, for the frame decoder's bitmaps: ITU-R BT.601, as swscale converts by
// default, in full or limited range, each pair of pixels sharing its chroma sample. The arithmetic
// is 16-bit fixed point with six fraction bits, within one step of the exact conversion. One loop
// converts a row, another the two rows of a 4:2:0 picture that share a chroma row. Built per
// kernel level (platform/dispatch.h); a level without loops of its own leaves the work to swscale.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform::media {

// The conversion's constants, in the form the loops use them.
struct YuvMatrix {
    int16_t yOffset;  // 0 (full range) or 16 (limited)
    int16_t yScale;  // luma gain above 1, in 1/32768 (0: full range)
    // Chroma terms, each an integer part and a fraction in 1/32768.
    int16_t redV, redVFraction;
    int16_t greenU, greenV;  // fractions only
    int16_t blueU, blueUFraction;
};

// BT.601 in full (JPEG) or limited (studio) range.
YuvMatrix bt601(bool fullRange);

// Converts `width` pixels: luma `y`, chroma `u` and `v` (one sample for each two pixels) into
// `bgr` (three bytes a pixel).
using YuvRow = void (*)(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* bgr, size_t width,
    const YuvMatrix& matrix);

// Converts `width` pixels of each of two rows, luma `y0` into `bgr0` and `y1` into `bgr1`, both
// with the chroma of `u` and `v`.
using YuvRowPair = void (*)(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v,
    uint8_t* bgr0, uint8_t* bgr1, size_t width, const YuvMatrix& matrix);

// The loops of the kernel level kernels run at now, or null where swscale does better.
YuvRow pickYuvRow();
YuvRowPair pickYuvRowPair();

// The plain loops: the references of the wide ones, and their ends.
void yuvRowScalar(const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* bgr, size_t width,
    const YuvMatrix& matrix);
void yuvRowPairScalar(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v, uint8_t* bgr0,
    uint8_t* bgr1, size_t width, const YuvMatrix& matrix);

}  // namespace platform::media
