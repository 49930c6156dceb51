// Surface pixel memory with padded pitch, write versions and cached key runs.
#include "ddraw/PixelBuffer.h"

#include <cstring>
#include <new>

namespace platform::ddraw {

namespace {
// Allocates zeroed, aligned pixel memory with padded rows and condenses a colour-keyed picture
// into per-row copy lists. keyRuns returns its cached lists while the pixel version and the key
// both match, and otherwise empties them and refills them through scanRuns. The three vectors of
// KeyRuns belong together, since a row record holds its starting positions in the other two. Code
// that writes pixels must call touched afterwards, or keyRuns goes on returning the runs of the
// old picture.
constexpr std::align_val_t rowAlignment{64};

// Rows with more stretches than one per `mixedSpacing` pixels are copied by comparing every
// pixel: short stretches cost more each than a vector compare over the whole row.
constexpr int mixedSpacing = 8;

template <typename Pixel> void pack(std::vector<uint8_t>& to, const Pixel* from, int count)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(from);
    to.insert(to.end(), bytes, bytes + static_cast<size_t>(count) * sizeof(Pixel));
}

template <typename Pixel> void scanRuns(const PixelBuffer& buffer, Pixel key, KeyRuns& out)
{
    const int width = buffer.width();
    for (int y = 0; y < buffer.height(); ++y) {
        const Pixel* p = reinterpret_cast<const Pixel*>(buffer.row(y));
        RowRuns row{static_cast<uint32_t>(out.spans.size()), static_cast<uint32_t>(out.pixels.size()), 0,
            RowRuns::spans};
        int x = 0, end = 0, opaque = 0;
        while (x < width) {
            while (x < width && p[x] == key)
                ++x;
            int start = x;
            while (x < width && p[x] != key)
                ++x;
            if (x > start) {
                // The skip counts from the end of the previous stretch, not from the row's start:
                // key, key, A, A, key, B gives {2, 2} and {1, 1}. Key pixels after the last
                // stretch get no span.
                out.spans.push_back(
                    Span{static_cast<uint16_t>(start - end), static_cast<uint16_t>(x - start)});
                opaque += x - start;
                end = x;
            }
        }
        // With 64 pixels, 8 stretches stay a span list (8 × 8 is not above 64) and 9 make the row
        // mixed.
        size_t count = out.spans.size() - row.first;
        if (count == 0)
            row.kind = RowRuns::clear;
        else if (opaque == width)
            row.kind = RowRuns::opaque;
        else if (static_cast<int>(count) * mixedSpacing > width)
            row.kind = RowRuns::mixed;
        // A mixed row keeps no stretches: it is compared whole, from a packed copy of the row.
        if (row.kind == RowRuns::mixed) {
            out.spans.resize(row.first);
            pack(out.pixels, p, width);
        } else {
            // A clear row ends with no spans and no packed pixels, an opaque one with a single
            // span of skip 0 whose packed pixels are the whole row.
            row.count = static_cast<uint16_t>(count);
            int at = 0;
            for (size_t i = row.first; i < out.spans.size(); ++i) {
                at += out.spans[i].skip;
                pack(out.pixels, p + at, out.spans[i].count);
                at += out.spans[i].count;
            }
        }
        out.rows.push_back(row);
    }
}
}  // namespace

// The guard leaves at least 16 bytes after the pixels: 1280 bytes become 1344, 48 become 64, and
// 49 already need 128.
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
    // The pixel memory has no owner until storage.reset below, so the failure branch has to free
    // it by hand, with the same alignment it was allocated with.
    std::shared_ptr<PixelBuffer> buffer(new (std::nothrow) PixelBuffer);
    if (!buffer) {
        ::operator delete[](memory, rowAlignment);
        return nullptr;
    }
    buffer->pixelWidth = width;
    buffer->pixelHeight = height;
    buffer->rowPitch = pitch;
    buffer->pixelBytes = bytesPerPixel;
    buffer->storage.reset(memory);
    return buffer;
}

const KeyRuns& PixelBuffer::keyRuns(uint32_t key)
{
    // The returned reference is to the one cache of this buffer, so a later call with another key
    // or version overwrites what an earlier caller still holds.
    if (cachedRuns.valid && cachedRuns.version == pixelVersion && cachedRuns.key == key)
        return cachedRuns;
    cachedRuns.rows.clear();
    cachedRuns.spans.clear();
    cachedRuns.pixels.clear();
    cachedRuns.rows.reserve(static_cast<size_t>(pixelHeight));
    if (pixelBytes == 2)
        scanRuns<uint16_t>(*this, static_cast<uint16_t>(key), cachedRuns);
    else
        scanRuns<uint32_t>(*this, key, cachedRuns);
    cachedRuns.valid = true;
    cachedRuns.version = pixelVersion;
    cachedRuns.key = key;
    return cachedRuns;
}

}  // namespace platform::ddraw
