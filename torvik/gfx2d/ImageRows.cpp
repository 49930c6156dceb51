// Row conversion between 24-bit pixel bytes and the drawable's 16-bit format.
#include "gfx2d/ImageRows.h"

#include "gfx2d/PixelFormats.h"

namespace {

template <class Make>
void fromRow(const uint8_t* bytes, ByteOrder order, unsigned short* row, int width, Make make)
{
    if (order == ByteOrder::Rgb) {
        for (int x = 0; x < width; ++x, bytes += 3)
            row[x] = make(bytes[0], bytes[1], bytes[2]);
    } else {
        for (int x = 0; x < width; ++x, bytes += 3)
            row[x] = make(bytes[2], bytes[1], bytes[0]);
    }
}

template <class Split>
void toRow(const unsigned short* row, ByteOrder order, uint8_t* bytes, int width, Split split)
{
    const int first = order == ByteOrder::Rgb ? 0 : 2;
    for (int x = 0; x < width; ++x, bytes += 3) {
        const unsigned long rgb = split(row[x]);
        bytes[first] = uint8_t(rgb >> 16);
        bytes[1] = uint8_t(rgb >> 8);
        bytes[2 - first] = uint8_t(rgb);
    }
}

}  // namespace

ImageRows::ImageRows(Bitmap& bitmap)
    : bitmap_(bitmap)
    , kind_(Kind::Other)
{
    if (const PixelFormat* f = bitmap.getPixelFormat())
        kind_ = is565(*f) ? Kind::Rgb565 : is555(*f) ? Kind::Rgb555 : Kind::Other;
}

void ImageRows::fromBytes(const uint8_t* bytes, ByteOrder order, unsigned short* row, int width) const
{
    switch (kind_) {
    case Kind::Rgb565:
        fromRow(bytes, order, row, width, rgb565::make);
        break;
    case Kind::Rgb555:
        fromRow(bytes, order, row, width, rgb555::make);
        break;
    case Kind::Other:
        fromRow(bytes, order, row, width, [this](int r, int g, int b) { return bitmap_.makeColor(r, g, b); });
        break;
    }
}

void ImageRows::toBytes(const unsigned short* row, ByteOrder order, uint8_t* bytes, int width) const
{
    switch (kind_) {
    case Kind::Rgb565:
        toRow(row, order, bytes, width, rgb565::split);
        break;
    case Kind::Rgb555:
        toRow(row, order, bytes, width, rgb555::split);
        break;
    case Kind::Other:
        toRow(row, order, bytes, width, [this](unsigned short p) { return bitmap_.splitColor(p); });
        break;
    }
}
