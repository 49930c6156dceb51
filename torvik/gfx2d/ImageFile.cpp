// The drawable operations that move 24-bit pixels in and out of any surface: loadPixels (47)
// from memory, readPixels (48) from a stream and writeImage (49) as a BMP file or a raw image.
// Streams are read and written a row at a time. Data that ends early leaves the rows that
// arrived in place and is reported as -1112, as is a stream that fails while written.
#include "gfx2d/Bitmap.h"
#include "gfx2d/ImageRows.h"

#include <algorithm>
#include <istream>
#include <ostream>
#include <vector>

namespace {

constexpr int kBmpHeaderSize = 54;
constexpr uint32_t kPixelsPerMetre = 4720;

void put16(uint8_t*& p, uint32_t v)
{
    *p++ = uint8_t(v);
    *p++ = uint8_t(v >> 8);
}

void put32(uint8_t*& p, uint32_t v)
{
    put16(p, v & 0xFFFF);
    put16(p, v >> 16);
}

// Rows of BMP files and padded pixel data end on a multiple of 4 bytes.
size_t paddedRow(int width) { return (size_t(width) * 3 + 3) & ~size_t(3); }

void writeBmpHeader(std::ostream& out, int width, int height)
{
    const uint32_t imageSize = uint32_t(paddedRow(width) * size_t(height));
    uint8_t header[kBmpHeaderSize];
    uint8_t* p = header;
    *p++ = 'B';
    *p++ = 'M';
    put32(p, imageSize + kBmpHeaderSize);
    put32(p, 0);
    put32(p, kBmpHeaderSize);
    put32(p, 40);
    put32(p, uint32_t(width));
    put32(p, uint32_t(height));
    put16(p, 1);
    put16(p, 24);
    put32(p, 0);
    put32(p, imageSize);
    put32(p, kPixelsPerMetre);
    put32(p, kPixelsPerMetre);
    put32(p, 0);
    put32(p, 0);
    out.write(reinterpret_cast<const char*>(header), kBmpHeaderSize);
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
        uint8_t header[12];
        uint8_t* p = header;
        put32(p, uint32_t(width));
        put32(p, uint32_t(height));
        put32(p, 24);
        out.write(reinterpret_cast<const char*>(header), sizeof header);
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
