// Rows of 24-bit pixel bytes to and from 16-bit pixels of a drawable's format, for the image
// readers and writers. Bytes become pixels through the packing loop (PackRows.h) for every layout
// of fields up to 8 bits wide, through the drawable's own makeColor otherwise; pixels become
// bytes inline for the two fast layouts and through splitColor for the others.
#pragma once

#include "gfx2d/Bitmap.h"
#include "gfx2d/PackRows.h"

#include <cstdint>

enum class ByteOrder { Rgb, Bgr };

class ImageRows {
public:
    explicit ImageRows(Bitmap& bitmap);

    // `width` pixels of three bytes each (in `order`) into one row of the surface.
    void fromBytes(const uint8_t* bytes, ByteOrder order, unsigned short* row, int width) const;
    // One row of the surface into `width` pixels of three bytes each.
    void toBytes(const unsigned short* row, ByteOrder order, uint8_t* bytes, int width) const;

private:
    enum class Kind { Rgb565, Rgb555, Other };
    Bitmap& bitmap;
    Kind kind;
    // The packing loop (null: the layout has a field wider than a byte) and its layouts, for
    // bytes in the order of ByteOrder::Rgb and ByteOrder::Bgr.
    PackRow pack = nullptr;
    PackLayout rgbLayout{};
    PackLayout bgrLayout{};
};
