// The BMP decoder's run-length codings, BI_RLE8 and BI_RLE4: encoded runs, absolute runs padded
// to 16 bits, end of line, end of bitmap and deltas. A run or delta that leaves the image, an
// index beyond the palette, or data that ends before the end-of-bitmap code refuses the file.
#include "gdi/BmpDecode.h"

#include <algorithm>

namespace platform::gdi {

namespace {

class RleReader {
public:
    RleReader(const BmpLayout& layout, const uint8_t* data, uint32_t* out)
        : layout(layout)
        , in(data + layout.pixelOffset)
        , end(in + layout.pixelBytes)
        , out(out)
        , fourBit(layout.coding == BmpCoding::Rle4)
    {
    }

    bool run()
    {
        std::fill(out, out + size_t(layout.width) * size_t(layout.height), layout.palette[0]);
        for (;;) {
            if (end - in < 2)
                return false;
            const unsigned count = in[0], value = in[1];
            in += 2;
            if (count > 0) {
                if (!encoded(count, value))
                    return false;
                continue;
            }
            switch (value) {
            case 0:  // end of line
                x = 0;
                ++y;
                break;
            case 1:
                return true;  // end of bitmap
            case 2:
                if (end - in < 2)
                    return false;
                x += in[0];
                y += in[1];
                in += 2;
                if (x > layout.width || y > layout.height)
                    return false;
                break;
            default:
                if (!absolute(value))
                    return false;
            }
        }
    }

private:
    bool put(unsigned index)
    {
        if (x >= layout.width || y >= layout.height || index >= layout.palette.size())
            return false;
        // Row 0 of the file is the bottom row of the picture.
        out[size_t(layout.height - 1 - y) * size_t(layout.width) + size_t(x)] = layout.palette[index];
        ++x;
        return true;
    }

    bool encoded(unsigned count, unsigned value)
    {
        for (unsigned i = 0; i < count; ++i) {
            const unsigned index = fourBit ? (i % 2 ? value & 0x0F : value >> 4) : value;
            if (!put(index))
                return false;
        }
        return true;
    }

    bool absolute(unsigned count)
    {
        const size_t bytes = fourBit ? (count + 1) / 2 : count;
        const size_t padded = (bytes + 1) & ~size_t(1);
        if (size_t(end - in) < padded)
            return false;
        for (unsigned i = 0; i < count; ++i) {
            const unsigned index = fourBit ? (i % 2 ? in[i / 2] & 0x0F : in[i / 2] >> 4) : in[i];
            if (!put(index))
                return false;
        }
        in += padded;
        return true;
    }

    const BmpLayout& layout;
    const uint8_t* in;
    const uint8_t* end;
    uint32_t* out;
    bool fourBit;
    int x = 0;
    int y = 0;
};

}  // namespace

bool decodeBmpRle(const BmpLayout& layout, const uint8_t* data, uint32_t* out)
{
    return RleReader(layout, data, out).run();
}

}  // namespace platform::gdi
