// Row conversion between 24-bit pixel bytes and the drawable's 16-bit format.
#include "gfx2d/ImageRows.h"

#include "gfx2d/PixelFormats.h"

namespace {

template <class Split>
void toRow(const unsigned short* row, ByteOrder order, uint8_t* bytes, int width, Split split)
{
    // Green is byte 1 in both orders and only the outer bytes swap: Rgb puts red at 0 and blue at
    // 2, Bgr puts red at 2 and blue at 2 - 2 = 0.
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
    : bitmap(bitmap)
    , kind(Kind::Other)
{
    const PixelFormat* f = bitmap.getPixelFormat();
    // With no format, pack stays null and kind stays Other, so both directions go through the
    // bitmap's own makeColor and splitColor.
    if (!f)
        return;
    kind = is565(*f) ? Kind::Rgb565 : is555(*f) ? Kind::Rgb555 : Kind::Other;
    // packLayout shifts by 8 - bits, which a 10-bit field would turn into -2. toBytes is
    // unaffected, as kind is already set.
    if (f->redBits > 8 || f->greenBits > 8 || f->blueBits > 8)
        return;
    const int rgbBits[3] = {f->redBits, f->greenBits, f->blueBits};
    const int rgbShifts[3] = {f->redShift, f->greenShift, f->blueShift};
    // Entry i of a layout describes byte i in memory, so for Bgr the blue field comes first.
    const int bgrBits[3] = {f->blueBits, f->greenBits, f->redBits};
    const int bgrShifts[3] = {f->blueShift, f->greenShift, f->redShift};
    rgbLayout = packLayout(rgbBits, rgbShifts);
    bgrLayout = packLayout(bgrBits, bgrShifts);
    pack = pickPackRow();
}

void ImageRows::fromBytes(const uint8_t* bytes, ByteOrder order, unsigned short* row, int width) const
{
    // The cast to size_t below would turn a negative width into a huge count.
    if (width <= 0)
        return;
    if (pack) {
        pack(bytes, row, size_t(width), order == ByteOrder::Rgb ? rgbLayout : bgrLayout);
        return;
    }
    if (order == ByteOrder::Rgb) {
        for (int x = 0; x < width; ++x, bytes += 3)
            row[x] = bitmap.makeColor(bytes[0], bytes[1], bytes[2]);
    } else {
        for (int x = 0; x < width; ++x, bytes += 3)
            row[x] = bitmap.makeColor(bytes[2], bytes[1], bytes[0]);
    }
}

void ImageRows::toBytes(const unsigned short* row, ByteOrder order, uint8_t* bytes, int width) const
{
    switch (kind) {
    case Kind::Rgb565:
        toRow(row, order, bytes, width, rgb565::split);
        break;
    case Kind::Rgb555:
        toRow(row, order, bytes, width, rgb555::split);
        break;
    case Kind::Other:
        // toRow takes red from bits 16-23, green from 8-15 and blue from 0-7, so splitColor has to
        // return that arrangement.
        toRow(row, order, bytes, width, [this](unsigned short p) { return bitmap.splitColor(p); });
        break;
    }
}
