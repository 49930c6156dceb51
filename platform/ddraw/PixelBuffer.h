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

// The pixels of one row that differ from the colour key, as [start, start + length).
struct Run {
    int32_t start;
    int32_t length;
};

struct KeyRuns {
    bool valid = false;
    uint64_t version = 0;
    uint32_t key = 0;
    std::vector<uint32_t> first;  // per row: index of its first run; height + 1 entries
    std::vector<Run> runs;
    std::vector<uint8_t> dense;   // per row: so many runs that a masked copy beats run copies
};

class PixelBuffer {
public:
    // Null when the memory cannot be had.
    static std::shared_ptr<PixelBuffer> make(int width, int height, int bytesPerPixel);

    int width() const { return width_; }
    int height() const { return height_; }
    int pitch() const { return pitch_; }
    int bytesPerPixel() const { return bytesPerPixel_; }
    size_t bytes() const { return static_cast<size_t>(pitch_) * height_; }
    uint8_t* bits() { return bits_.get(); }
    uint8_t* row(int y) { return bits_.get() + static_cast<ptrdiff_t>(y) * pitch_; }
    const uint8_t* row(int y) const { return bits_.get() + static_cast<ptrdiff_t>(y) * pitch_; }

    // Marks the pixels as changed (drops cached runs).
    void touched() { ++version_; }
    uint64_t version() const { return version_; }

    // The runs of pixels that differ from `key` (16- and 32-bit layouts).
    const KeyRuns& keyRuns(uint32_t key);

private:
    struct Free {
        void operator()(uint8_t* p) const;
    };
    PixelBuffer() = default;

    int width_ = 0, height_ = 0, pitch_ = 0, bytesPerPixel_ = 2;
    std::unique_ptr<uint8_t[], Free> bits_;
    uint64_t version_ = 1;
    KeyRuns runs_;
};

// Bytes from one row to the next for a row of `rowBytes`: rounded up past a guard, as display
// drivers align rows, so that a pitch is never simply width × bytes per pixel.
int paddedPitch(int rowBytes);

}  // namespace platform::ddraw
