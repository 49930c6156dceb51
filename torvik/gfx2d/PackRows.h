// Packing rows of 3-byte pixels into 16-bit pixels, the inner loop of the image and video
// loaders. A layout says, for each byte of a stored pixel, which field of the 16-bit pixel it
// fills (a field of at most 8 bits keeps the byte's top bits, as the pixel formats' makeColor
// does). The loop is built per kernel level (platform/dispatch.h) and picked once per operation.
#pragma once

#include <cstddef>
#include <cstdint>

// A layout the widest loop packs by multiply-add (PackRows.cpp), worked out once per layout: the
// pair of bytes that meet in one 16-bit lane, their mask, weights and shift back, and the lone
// byte's place in a lane of its own, its mask and the multiple that takes it to its field.
struct PackMultiplyAdd {
    bool usable;
    uint8_t lone;  // byte 0 or 2; the pair is the other two
    uint8_t place;  // 0 or 8
    uint16_t pairKeep;
    uint16_t pairWeights;
    uint8_t pairRight;
    uint16_t loneKeep;
    uint16_t loneScale;
};

struct PackLayout {
    // Per byte of a stored pixel: the bits it keeps, and the shifts that take them to their field.
    uint16_t keep[3];
    uint8_t right[3];
    uint8_t left[3];
    PackMultiplyAdd multiplyAdd;
};

// The layout that puts bytes 0, 1 and 2 of each pixel into fields of `bits[i]` bits (0 to 8)
// whose lowest bit is `shift[i]` (0 to 15).
PackLayout packLayout(const int bits[3], const int shift[3]);

// Packs `count` pixels of three bytes from `bytes` into `row`.
using PackRow = void (*)(const uint8_t* bytes, uint16_t* row, size_t count, const PackLayout& layout);

// The packing loop of the kernel level kernels run at now.
PackRow pickPackRow();

// The plain loop: the reference of the wide ones, and their end.
void packRowScalar(const uint8_t* bytes, uint16_t* row, size_t count, const PackLayout& layout);
