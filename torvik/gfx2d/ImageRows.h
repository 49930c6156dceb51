// Rows of 24-bit pixel bytes to and from 16-bit pixels of a drawable's format, for the image
// readers and writers. The two fast layouts convert inline; every other layout goes through the
// drawable's own makeColor and splitColor.
#pragma once

#include "gfx2d/Bitmap.h"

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
    Bitmap& bitmap_;
    Kind kind_;
};
