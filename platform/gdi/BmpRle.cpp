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
        : layout_(layout)
        , in_(data + layout.pixelOffset)
        , end_(in_ + layout.pixelBytes)
        , out_(out)
        , four_(layout.coding == BmpCoding::Rle4)
    {
    }

    bool run()
    {
        std::fill(out_, out_ + size_t(layout_.width) * size_t(layout_.height), layout_.palette[0]);
        for (;;) {
            if (end_ - in_ < 2)
                return false;
            const unsigned count = in_[0], value = in_[1];
            in_ += 2;
            if (count > 0) {
                if (!encoded(count, value))
                    return false;
                continue;
            }
            switch (value) {
            case 0:  // end of line
                x_ = 0;
                ++y_;
                break;
            case 1:
                return true;  // end of bitmap
            case 2:
                if (end_ - in_ < 2)
                    return false;
                x_ += in_[0];
                y_ += in_[1];
                in_ += 2;
                if (x_ > layout_.width || y_ > layout_.height)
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
        if (x_ >= layout_.width || y_ >= layout_.height || index >= layout_.palette.size())
            return false;
        // Row 0 of the file is the bottom row of the picture.
        out_[size_t(layout_.height - 1 - y_) * size_t(layout_.width) + size_t(x_)] = layout_.palette[index];
        ++x_;
        return true;
    }

    bool encoded(unsigned count, unsigned value)
    {
        for (unsigned i = 0; i < count; ++i) {
            const unsigned index = four_ ? (i % 2 ? value & 0x0F : value >> 4) : value;
            if (!put(index))
                return false;
        }
        return true;
    }

    bool absolute(unsigned count)
    {
        const size_t bytes = four_ ? (count + 1) / 2 : count;
        const size_t padded = (bytes + 1) & ~size_t(1);
        if (size_t(end_ - in_) < padded)
            return false;
        for (unsigned i = 0; i < count; ++i) {
            const unsigned index = four_ ? (i % 2 ? in_[i / 2] & 0x0F : in_[i / 2] >> 4) : in_[i];
            if (!put(index))
                return false;
        }
        in_ += padded;
        return true;
    }

    const BmpLayout& layout_;
    const uint8_t* in_;
    const uint8_t* end_;
    uint32_t* out_;
    bool four_;
    int x_ = 0;
    int y_ = 0;
};

}  // namespace

bool decodeBmpRle(const BmpLayout& layout, const uint8_t* data, uint32_t* out)
{
    return RleReader(layout, data, out).run();
}

}  // namespace platform::gdi
