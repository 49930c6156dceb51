// OffscreenBitmap: the memory bitmap that the factories hand out, a Bitmap owning an off-screen
// surface of the screen's pixel format, made through the screen's DirectDraw object; as a 3D
// render target it also owns the z-buffer attached to it. Stands on the display screen and the
// DirectDraw stand-in.
#pragma once

#include "gfx2d/Bitmap.h"

#include <iosfwd>

class DisplayScreen;

class OffscreenBitmap : public Bitmap {
public:
    // Makes the surface (flag bit 0: system memory; bit 2: a 3D render target with z-buffer).
    // Construction does not fail: a refused surface leaves the platform's code in lastResult.
    OffscreenBitmap(DisplayScreen& screen, int width, int height, int flags);
    // Ends GDI access and the lock, then releases the z-buffer; Bitmap releases the surface.
    ~OffscreenBitmap() override;

    OffscreenBitmap(const OffscreenBitmap&) = delete;
    OffscreenBitmap& operator=(const OffscreenBitmap&) = delete;

    // The description the surface was created from, and the attached z-buffer (or null).
    const DDSURFACEDESC2& getCreateDesc() const { return createDesc; }
    IDirectDrawSurface4* getZBuffer() const { return zBuffer; }

    // The stream readers of the factories. readRaw takes the bits-per-pixel value and the rows
    // of a raw image; readBmpRows the rows of a 24-bit BMP file, bottom row first, each with its
    // padding. Both leave their outcome in lastResult (-1113 another depth, -1112 too short).
    void readRaw(std::istream& in);
    void readBmpRows(std::istream& in);

private:
    HRESULT createSurface(DisplayScreen& screen, int flags);
    HRESULT attachZBuffer(IDirectDraw4* directDraw);

    DDSURFACEDESC2 createDesc{};
    IDirectDrawSurface4* zBuffer = nullptr;
};

// What 3D render targets take from the 3D screen: the z-buffer whose format they copy and
// whether it renders in software (then targets and z-buffers go to system memory). The 3D screen
// registers itself while it exists; without it a render target gets no z-buffer.
void setRenderTargetSource(IDirectDrawSurface4* screenZBuffer, bool softwareRenderer);

// newBitmap(width, height, flags) as the library's own callers need it: the new bitmap,
// registered with tracking; null without a screen, when the size check fails or memory runs out.
OffscreenBitmap* makeOffscreenBitmap(int width, int height, int flags);

// loadBMP for a BMP file of `size` bytes already in memory (a member of a resource stream, named
// `name` in the reason logged when it is refused): any depth, as a system-memory bitmap.
Drawable* loadBMPFromMemory(const void* data, std::size_t size, const char* name);

// The size check of every bitmap factory: a bitmap wider than the screen in video memory only
// when the screen itself is in system memory.
bool bitmapSizeAllowed(DisplayScreen& screen, int width, int flags);
