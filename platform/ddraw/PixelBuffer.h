// The pixel memory behind a surface: rows padded to a driver-like pitch, a version that moves on
// with every write (an unlock, a released device context, a fill or copy into it), and the
// opaque-run lists of a keyed source, rebuilt only when the version or the key has changed.
// The flip chain swaps buffers between surfaces, so a buffer's cache travels with its pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform::ddraw {

// One stretch of a row of a keyed source: `skip` key pixels, then `count` pixels to copy.
// Sides are at most 16384 pixels, so both fit 16 bits and a row's list stays small.
struct Span {
    uint16_t skip;
    uint16_t count;
};

// How one row of a keyed source is best copied.
struct RowRuns {
    enum Kind : uint8_t {
        clear,  // every pixel is the key: nothing to copy
        opaque,  // no pixel is the key: one plain copy
        spans,  // a few stretches: copied one by one
        mixed,  // so many stretches that comparing every pixel costs less
    };
    uint32_t first;  // index of the row's first span
    uint32_t at;  // byte offset of the row's pixels in KeyRuns::pixels
    uint16_t count;  // spans in the row (none in a mixed row)
    Kind kind;
};

// The opaque stretches of every row for one key, valid for one version of the pixels. The
// pixels a copy needs are packed one row after the other (the stretches' pixels, or the whole
// row where every pixel is compared), so that a keyed copy reads a compact stream and leaves
// the cache to the destination.
struct KeyRuns {
    bool valid = false;
    uint64_t version = 0;
    uint32_t key = 0;
    std::vector<RowRuns> rows;
    std::vector<Span> spans;
    std::vector<uint8_t> pixels;
};

class PixelBuffer {
public:
    // Null when the memory cannot be had.
    static std::shared_ptr<PixelBuffer> make(int width, int height, int bytesPerPixel);

    int width() const { return pixelWidth; }
    int height() const { return pixelHeight; }
    int pitch() const { return rowPitch; }
    int bytesPerPixel() const { return pixelBytes; }
    size_t bytes() const { return static_cast<size_t>(rowPitch) * pixelHeight; }
    uint8_t* bits() { return storage.get(); }
    uint8_t* row(int y) { return storage.get() + static_cast<ptrdiff_t>(y) * rowPitch; }
    const uint8_t* row(int y) const { return storage.get() + static_cast<ptrdiff_t>(y) * rowPitch; }

    // Marks the pixels as changed (drops cached runs).
    void touched() { ++pixelVersion; }
    uint64_t version() const { return pixelVersion; }

    // The runs of pixels that differ from `key` (16- and 32-bit layouts).
    const KeyRuns& keyRuns(uint32_t key);

private:
    struct Free {
        void operator()(uint8_t* p) const;
    };
    PixelBuffer() = default;

    int pixelWidth = 0, pixelHeight = 0, rowPitch = 0, pixelBytes = 2;
    std::unique_ptr<uint8_t[], Free> storage;
    uint64_t pixelVersion = 1;
    KeyRuns cachedRuns;
};

// Bytes from one row to the next for a row of `rowBytes`: rounded up past a guard, as display
// drivers align rows, so that a pitch is never simply width × bytes per pixel.
int paddedPitch(int rowBytes);

}  // namespace platform::ddraw
