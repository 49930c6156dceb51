// Surface pixel memory with padded pitch, write versions and cached key runs.
#include "ddraw/PixelBuffer.h"

#include <cstring>
#include <new>

namespace platform::ddraw {

namespace {
constexpr std::align_val_t rowAlignment{64};

template <typename Pixel>
void scanRuns(const PixelBuffer& buffer, Pixel key, KeyRuns& out)
{
    int width = buffer.width();
    for (int y = 0; y < buffer.height(); ++y) {
        out.first[y] = static_cast<uint32_t>(out.runs.size());
        const Pixel* p = reinterpret_cast<const Pixel*>(buffer.row(y));
        int x = 0;
        while (x < width) {
            while (x < width && p[x] == key)
                ++x;
            int start = x;
            while (x < width && p[x] != key)
                ++x;
            if (x > start)
                out.runs.push_back(Run{start, x - start});
        }
        size_t count = out.runs.size() - out.first[y];
        // Short runs cost more per pixel than a compare-and-select over the whole row.
        out.dense[y] = count * 8 > static_cast<size_t>(width) ? 1 : 0;
    }
    out.first[buffer.height()] = static_cast<uint32_t>(out.runs.size());
}
}  // namespace

int paddedPitch(int rowBytes) { return (rowBytes + 16 + 63) / 64 * 64; }

void PixelBuffer::Free::operator()(uint8_t* p) const { ::operator delete[](p, rowAlignment); }

std::shared_ptr<PixelBuffer> PixelBuffer::make(int width, int height, int bytesPerPixel)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    int pitch = paddedPitch(width * bytesPerPixel);
    size_t size = static_cast<size_t>(pitch) * height;
    auto* memory = static_cast<uint8_t*>(::operator new[](size, rowAlignment, std::nothrow));
    if (!memory)
        return nullptr;
    std::memset(memory, 0, size);
    std::shared_ptr<PixelBuffer> buffer(new (std::nothrow) PixelBuffer);
    if (!buffer) {
        ::operator delete[](memory, rowAlignment);
        return nullptr;
    }
    buffer->width_ = width;
    buffer->height_ = height;
    buffer->pitch_ = pitch;
    buffer->bytesPerPixel_ = bytesPerPixel;
    buffer->bits_.reset(memory);
    return buffer;
}

const KeyRuns& PixelBuffer::keyRuns(uint32_t key)
{
    if (runs_.valid && runs_.version == version_ && runs_.key == key)
        return runs_;
    runs_.runs.clear();
    runs_.first.assign(static_cast<size_t>(height_) + 1, 0);
    runs_.dense.assign(static_cast<size_t>(height_), 0);
    if (bytesPerPixel_ == 2)
        scanRuns<uint16_t>(*this, static_cast<uint16_t>(key), runs_);
    else
        scanRuns<uint32_t>(*this, key, runs_);
    runs_.valid = true;
    runs_.version = version_;
    runs_.key = key;
    return runs_;
}

}  // namespace platform::ddraw
