// The stream factories: newBitmap from a raw image (its size given, or read first) and from a
// 24-bit BMP file, which the first two bytes "BM" announce. Streams are read a row at a time; a
// stream that ends early leaves the rows read so far and -1112 in getLastResult.
#include "gfx2d/ImageRows.h"
#include "gfx2d/OffscreenBitmap.h"
#include "platform/endian.h"
#include "torvik/Bitmaps.h"

#include <algorithm>
#include <istream>
#include <vector>

namespace {

using platform::le::get16;
using platform::le::get32;

bool readExactly(std::istream& in, uint8_t* bytes, size_t count)
{
    in.read(reinterpret_cast<char*>(bytes), std::streamsize(count));
    return size_t(in.gcount()) == count;
}

// The one BMP kind these streams carry: pixels right after a 40-byte header, one plane, 24
// bits, uncompressed, rows stored bottom-up.
struct BmpKind {
    int width;
    int height;
};

bool readBmpHeader(std::istream& in, BmpKind& kind)
{
    uint8_t rest[46];  // 2 reserved bytes, the pixel offset and the info header
    if (!readExactly(in, rest, sizeof rest))
        return false;
    const uint8_t* info = rest + 6;
    if (get32(rest + 2) != 54 || get32(info) != 40 || get16(info + 12) != 1 || get16(info + 14) != 24
        || get32(info + 16) != 0)
        return false;
    kind.width = static_cast<int32_t>(get32(info + 4));
    kind.height = static_cast<int32_t>(get32(info + 8));
    return kind.width > 0 && kind.height > 0;
}

}  // namespace

void OffscreenBitmap::readRaw(std::istream& in)
{
    // Without a surface there is nothing to fill: the platform's refusal stays the result.
    if (!surface)
        return;
    uint8_t depth[4];
    if (!readExactly(in, depth, sizeof depth)) {
        lastResult = TORVIK_STREAM_ENDED;
        return;
    }
    if (get32(depth) != 24) {
        lastResult = TORVIK_NOT_24_BIT;
        return;
    }
    if (FAILED(lock(1, 1)))
        return;
    std::vector<uint8_t> row(size_t(width) * 3);
    const ImageRows rows(*this);
    bool complete = true;
    for (int y = 0; y < height && complete; ++y) {
        in.read(reinterpret_cast<char*>(row.data()), std::streamsize(row.size()));
        const size_t got = size_t(in.gcount());
        complete = got == row.size();
        rows.fromBytes(row.data(), ByteOrder::Rgb, rowAt(y), int(got / 3));
    }
    if (SUCCEEDED(unlock()) && !complete)
        lastResult = TORVIK_STREAM_ENDED;
}

void OffscreenBitmap::readBmpRows(std::istream& in)
{
    if (FAILED(lock(1, 0)))
        return;
    const size_t pixelBytes = size_t(width) * 3;
    std::vector<uint8_t> row((pixelBytes + 3) & ~size_t(3));
    const ImageRows rows(*this);
    bool complete = true;
    for (int y = height - 1; y >= 0 && complete; --y) {
        in.read(reinterpret_cast<char*>(row.data()), std::streamsize(row.size()));
        const size_t got = size_t(in.gcount());
        complete = got == row.size();
        rows.fromBytes(row.data(), ByteOrder::Bgr, rowAt(y), int(std::min(got, pixelBytes) / 3));
    }
    if (SUCCEEDED(unlock()) && !complete)
        lastResult = TORVIK_STREAM_ENDED;
}

Drawable* newBitmap(std::istream& in, int width, int height, int flags)
{
    OffscreenBitmap* made = makeOffscreenBitmap(width, height, flags);
    if (made)
        made->readRaw(in);
    return made;
}

Drawable* newBitmap(std::istream& in, int flags)
{
    uint8_t start[8];
    if (!readExactly(in, start, sizeof start))
        return nullptr;
    const uint32_t a = get32(start), b = get32(start + 4);
    if ((a & 0xFFFF) != 0x4D42)
        return newBitmap(in, static_cast<int32_t>(a), static_cast<int32_t>(b), flags);

    BmpKind kind{};
    if (!readBmpHeader(in, kind))
        return nullptr;
    OffscreenBitmap* made = makeOffscreenBitmap(kind.width, kind.height, flags);
    if (!made)
        return nullptr;
    if (made->getLastResult() != 0) {
        made->release();
        return nullptr;
    }
    made->readBmpRows(in);
    return made;
}
