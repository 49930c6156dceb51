// Pointer bitmaps (see PointerBitmap.h): a Bitmap over an off-screen surface made by a
// DirectDraw object the bitmap holds until its surface is gone.
#include "console/PointerBitmap.h"

#include "core/Tracking.h"
#include "gfx2d/Bitmap.h"
#include "gfx2d/Display.h"
#include "gfx2d/PixelFormats.h"

#include <cstdint>
#include <vector>

namespace {

// Makes 16-bit off-screen bitmaps for the mouse pointer, either copied from a drawable or read
// from a raw 24-bit stream. Both paths pick a pixel layout with `layoutOf`, then go through
// `make`, which hands back a registered bitmap or null. This limit on each side keeps the pixel
// buffer of a stream image to 4096 x 4096 x 3 = 50,331,648 bytes.
constexpr int maxSide = 4096;

// Uses the layout of `like`, or of the display screen when `like` is null. With neither, a failed
// query or a depth other than 16 bits, it falls back to 5-6-5, because the pixels are written as
// 16-bit values.
DDPIXELFORMAT layoutOf(IDirectDrawSurface4* like)
{
    DDPIXELFORMAT format{};
    format.dwSize = sizeof(DDPIXELFORMAT);
    if (!like && displayScreen())
        like = displayScreen()->getSurface();
    if (!like || FAILED(like->GetPixelFormat(&format)) || format.dwRGBBitCount != 16) {
        format = DDPIXELFORMAT{};
        format.dwSize = sizeof(DDPIXELFORMAT);
        format.dwRGBBitCount = 16;
        format.dwRBitMask = kRed565;
        format.dwGBitMask = kGreen565;
        format.dwBBitMask = kBlue565;
    }
    format.dwFlags = DDPF_RGB;
    return format;
}

// Each bitmap owns its DirectDraw object. The constructor can stop at any step and leaves the
// failure in `lastResult`; the destructor copes with a half-built object by testing each pointer.
class PointerBitmap final : public Bitmap {
public:
    PointerBitmap(int w, int h, int flags, const DDPIXELFORMAT& format) : Bitmap(w, h, flags)
    {
        IDirectDraw* first = nullptr;
        lastResult = DirectDrawCreate(nullptr, &first, nullptr);
        if (FAILED(lastResult))
            return;
        lastResult = first->QueryInterface(IID_IDirectDraw4, reinterpret_cast<void**>(&directDraw));
        // The first interface served only to obtain IDirectDraw4, which holds its own reference,
        // so it is released whether or not the query succeeded.
        first->Release();
        if (FAILED(lastResult))
            return;
        // DirectDraw refuses to create surfaces before a cooperative level is set; the normal
        // level needs no window.
        lastResult = directDraw->SetCooperativeLevel(nullptr, DDSCL_NORMAL);
        if (FAILED(lastResult))
            return;
        DDSURFACEDESC2 desc{};
        desc.dwSize = DDSURFACEDESC2_SIZE;
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        desc.dwWidth = DWORD(w);
        desc.dwHeight = DWORD(h);
        desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | ((flags & 1) ? DDSCAPS_SYSTEMMEMORY : 0);
        desc.ddpfPixelFormat = format;
        lastResult = directDraw->CreateSurface(&desc, &surface, nullptr);
        if (FAILED(lastResult)) {
            surface = nullptr;
            return;
        }
        initPixelFormat();
        // Without a console there is no shared format: the surface's own layout converts.
        if (!pixelFormat)
            adoptPixelFormat(newPixelFormat(format.dwRBitMask, format.dwGBitMask, format.dwBBitMask));
    }

    ~PointerBitmap() override
    {
        // The surface goes before the DirectDraw object that made it.
        if (locked)
            unlock();
        if (surface)
            surface->Release();
        // The base destructor runs after this body and must not see the released surface.
        surface = nullptr;
        if (directDraw)
            directDraw->Release();
    }

private:
    IDirectDraw4* directDraw = nullptr;
};

// A constructor can't return a failure, so the result is checked here. Registration comes only
// after success, so a failed bitmap can be deleted directly.
PointerBitmap* make(int w, int h, int flags, const DDPIXELFORMAT& format)
{
    auto* bitmap = new PointerBitmap(w, h, flags, format);
    if (bitmap->getLastResult() != 0 || !bitmap->getSurface()) {
        delete bitmap;
        return nullptr;
    }
    registerInterface(bitmap);
    return bitmap;
}

int32_t readInt(std::istream& in)
{
    unsigned char b[4] = {};
    in.read(reinterpret_cast<char*>(b), 4);
    // The bytes are little-endian: 24, 0, 0, 0 gives 24. A short read leaves the stream failed,
    // which the caller tests once after the three header fields.
    return int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
}

}  // namespace

Drawable* copyPointerImage(Drawable* image)
{
    if (!image)
        return nullptr;
    PointerBitmap* copy = make(image->getWidth(), image->getHeight(), image->isInSystemMemory() ? 1 : 0,
        layoutOf(image->getSurface()));
    if (!copy)
        return nullptr;
    copy->blit(image, 0, 0, 0, 0, -1, -1, 0);
    copy->setColorKey(image->getColorKey());
    return copy;
}

Drawable* readPointerImage(std::istream& in, IDirectDrawSurface4* like)
{
    int32_t width = readInt(in);
    int32_t height = readInt(in);
    int32_t bits = readInt(in);
    // The checks come before the allocation, so a damaged header can't ask for a negative or huge
    // buffer.
    if (!in || bits != 24 || width < 1 || height < 1 || width > maxSide || height > maxSide)
        return nullptr;
    std::vector<unsigned char> rgb(size_t(width) * size_t(height) * 3);
    in.read(reinterpret_cast<char*>(rgb.data()), std::streamsize(rgb.size()));
    // A cut image is refused before any surface is made.
    if (in.gcount() != std::streamsize(rgb.size()))
        return nullptr;
    PointerBitmap* bitmap = make(width, height, 0, layoutOf(like));
    if (!bitmap)
        return nullptr;
    if (bitmap->lock(0, 0) != 0) {
        // The bitmap is already registered here, so it is ended with `release`, not `delete`.
        bitmap->release();
        return nullptr;
    }
    const unsigned char* p = rgb.data();
    for (int y = 0; y < height; ++y) {
        unsigned short* row = bitmap->getRow(y);
        for (int x = 0; x < width; ++x, p += 3)
            row[x] = bitmap->makeColor(p[0], p[1], p[2]);
    }
    bitmap->unlock();
    return bitmap;
}
