// The drawable operations that move 24-bit pixels in and out of any surface: loadPixels (47)
// from memory, readPixels (48) from a stream and writeImage (49) as a BMP file or a raw image.
// Streams are read and written a row at a time. Data that ends early leaves the rows that
// arrived in place and is reported as -1112, as is a stream that fails while written.
#include "gfx2d/Bitmap.h"
#include "gfx2d/ImageRows.h"
#include "platform/endian.h"

#include <algorithm>
#include <istream>
#include <ostream>
#include <vector>

namespace {

constexpr int kBmpHeaderSize = 54;
constexpr uint32_t kPixelsPerMetre = 4720;

using platform::le::append16;
using platform::le::append32;

// Rows of BMP files and padded pixel data end on a multiple of 4 bytes.
size_t paddedRow(int width) { return (size_t(width) * 3 + 3) & ~size_t(3); }

void writeBmpHeader(std::ostream& out, int width, int height)
{
    const uint32_t imageSize = uint32_t(paddedRow(width) * size_t(height));
    std::vector<uint8_t> header{'B', 'M'};
    append32(header, imageSize + kBmpHeaderSize);
    append32(header, 0);
    append32(header, kBmpHeaderSize);
    append32(header, 40);
    append32(header, uint32_t(width));
    append32(header, uint32_t(height));
    append16(header, 1);
    append16(header, 24);
    append32(header, 0);
    append32(header, imageSize);
    append32(header, kPixelsPerMetre);
    append32(header, kPixelsPerMetre);
    append32(header, 0);
    append32(header, 0);
    out.write(reinterpret_cast<const char*>(header.data()), std::streamsize(header.size()));
}

}  // namespace

int Bitmap::loadPixels(const unsigned char* data, int size, int topDown, int padded)
{
    int result = lock(1, 1);
    if (FAILED(result))
        return result;
    const size_t pixelBytes = size_t(width) * 3;
    const size_t rowBytes = padded ? paddedRow(width) : pixelBytes;
    // The length is trusted no further than the data goes: rows past its end are not read.
    const size_t available = data && size > 0 ? size_t(size) : 0;
    const ImageRows rows(*this);
    bool complete = true;
    for (int i = 0; i < height; ++i) {
        const size_t start = size_t(i) * rowBytes;
        if (start + pixelBytes > available) {
            complete = false;
            break;
        }
        if (topDown)
            rows.fromBytes(data + start, ByteOrder::Rgb, rowAt(i), width);
        else
            rows.fromBytes(data + start, ByteOrder::Bgr, rowAt(height - 1 - i), width);
    }
    result = unlock();
    if (SUCCEEDED(result) && !complete)
        lastResult = result = TORVIK_STREAM_ENDED;
    return result;
}

int Bitmap::readPixels(std::istream& in, int topDown, int padded)
{
    int result = lock(1, 1);
    if (FAILED(result))
        return result;
    const size_t pixelBytes = size_t(width) * 3;
    std::vector<uint8_t> buffer(padded ? paddedRow(width) : pixelBytes);
    const ImageRows rows(*this);
    bool complete = true;
    for (int i = 0; i < height && complete; ++i) {
        in.read(reinterpret_cast<char*>(buffer.data()), std::streamsize(buffer.size()));
        const size_t got = size_t(in.gcount());
        complete = got == buffer.size();
        rows.fromBytes(buffer.data(), ByteOrder::Rgb, rowAt(topDown ? i : height - 1 - i),
            int(std::min(got, pixelBytes) / 3));
    }
    result = unlock();
    if (SUCCEEDED(result) && !complete)
        lastResult = result = TORVIK_STREAM_ENDED;
    return result;
}

int Bitmap::writeImage(std::ostream& out, int asBMP)
{
    int result = lock(1, 0);
    if (FAILED(result))
        return result;
    const ImageRows rows(*this);
    if (asBMP) {
        writeBmpHeader(out, width, height);
        std::vector<uint8_t> row(paddedRow(width), 0);
        for (int y = height - 1; y >= 0; --y) {
            rows.toBytes(rowAt(y), ByteOrder::Bgr, row.data(), width);
            out.write(reinterpret_cast<const char*>(row.data()), std::streamsize(row.size()));
        }
    } else {
        std::vector<uint8_t> header;
        append32(header, uint32_t(width));
        append32(header, uint32_t(height));
        append32(header, 24);
        out.write(reinterpret_cast<const char*>(header.data()), std::streamsize(header.size()));
        std::vector<uint8_t> row(size_t(width) * 3);
        for (int y = 0; y < height; ++y) {
            rows.toBytes(rowAt(y), ByteOrder::Rgb, row.data(), width);
            out.write(reinterpret_cast<const char*>(row.data()), std::streamsize(row.size()));
        }
    }
    result = unlock();
    // A full disk shows only once the stream's buffer goes out; an image cut short there must
    // not pass for a saved one.
    if (SUCCEEDED(result) && !out.flush())
        lastResult = result = TORVIK_STREAM_ENDED;
    return result;
}
