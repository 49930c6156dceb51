// OffscreenBitmap: creating its surface from the screen's pixel format (with one plainer retry),
// the z-buffer of a 3D render target, and the size check of the factories.
#include "gfx2d/OffscreenBitmap.h"

#include "gfx2d/ScreenDisplay.h"

namespace {

// Read by each render target created later. The pointer is kept without AddRef, so the z-buffer
// has to outlive its registration here.
IDirectDrawSurface4* renderZBuffer = nullptr;
bool renderInSoftware = false;

}  // namespace

void setRenderTargetSource(IDirectDrawSurface4* screenZBuffer, bool softwareRenderer)
{
    renderZBuffer = screenZBuffer;
    // Registering null also clears the software flag.
    renderInSoftware = screenZBuffer && softwareRenderer;
}

bool bitmapSizeAllowed(DisplayScreen& screen, int width, int flags)
{
    // Width alone is checked, and equality passes: on a 640-wide screen in video memory, 640 is
    // accepted and 641 needs flag bit 0.
    return width <= screen.getWidth() || (flags & 1) || screen.isInSystemMemory();
}

OffscreenBitmap::OffscreenBitmap(DisplayScreen& screen, int w, int h, int flags)
    : Bitmap(w, h, flags)
{
    lastResult = createSurface(screen, flags);
    if (FAILED(lastResult))
        return;
    // The format can be read only once a surface exists. If the z-buffer step then fails, the
    // colour surface stays and lastResult carries the error.
    initPixelFormat();
    if (flags & 4)
        lastResult = attachZBuffer(screen.getDirectDraw());
}

OffscreenBitmap::~OffscreenBitmap()
{
    // The DC and the lock belong to the surface, so they are given up here, before the base
    // destructor releases it.
    if (dc)
        endGDI();
    if (locked)
        unlock();
    if (zBuffer)
        zBuffer->Release();
}

HRESULT OffscreenBitmap::createSurface(DisplayScreen& screen, int flags)
{
    const bool wantSystemMemory = screen.isInSystemMemory() || (flags & 1);
    DWORD caps = DDSCAPS_OFFSCREENPLAIN;
    // For a render target the registered renderer alone decides on system memory: flags 5 with a
    // hardware renderer leave DDSCAPS_SYSTEMMEMORY out although bit 0 is set.
    if (flags & 4) {
        caps |= DDSCAPS_3DDEVICE;
        if (renderInSoftware)
            caps |= DDSCAPS_SYSTEMMEMORY;
    } else if (wantSystemMemory) {
        caps |= DDSCAPS_SYSTEMMEMORY;
    }

    createDesc = DDSURFACEDESC2{};
    createDesc.dwSize = DDSURFACEDESC2_SIZE;
    createDesc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT | DDSD_CKSRCBLT;
    createDesc.ddsCaps.dwCaps = caps;
    createDesc.dwWidth = DWORD(width);
    createDesc.dwHeight = DWORD(height);
    // Both bounds of the key are 1, so source-keyed blits skip just the pixels of value 1.
    createDesc.ddckCKSrcBlt = DDCOLORKEY{1, 1};
    createDesc.ddpfPixelFormat = screen.getSurfacePixelFormat();
    createDesc.ddpfPixelFormat.dwFlags = DDPF_RGB;

    IDirectDraw4* directDraw = screen.getDirectDraw();
    if (!directDraw)
        return DDERR_NOTINITIALIZED;
    HRESULT result = directDraw->CreateSurface(&createDesc, &surface, nullptr);
    if (FAILED(result)) {
        surface = nullptr;
        // The retry asks for neither a pixel format, a colour key nor system memory; DirectDraw
        // then falls back on the primary surface's format.
        DDSURFACEDESC2 plain{};
        plain.dwSize = DDSURFACEDESC2_SIZE;
        plain.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
        plain.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE;
        plain.dwWidth = DWORD(width);
        plain.dwHeight = DWORD(height);
        result = directDraw->CreateSurface(&plain, &surface, nullptr);
        if (FAILED(result))
            surface = nullptr;
    }
    return result;
}

HRESULT OffscreenBitmap::attachZBuffer(IDirectDraw4* directDraw)
{
    // Without a 3D screen there is no z-buffer format to follow.
    if (!renderZBuffer)
        return DDERR_NOZBUFFERHW;
    DDPIXELFORMAT format{};
    format.dwSize = sizeof(DDPIXELFORMAT);
    HRESULT result = renderZBuffer->GetPixelFormat(&format);
    if (FAILED(result))
        return result;

    DDSURFACEDESC2 desc{};
    desc.dwSize = DDSURFACEDESC2_SIZE;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    // The z-buffer follows the same software flag as the target's caps in createSurface.
    desc.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | (renderInSoftware ? DDSCAPS_SYSTEMMEMORY : 0);
    desc.dwWidth = DWORD(width);
    desc.dwHeight = DWORD(height);
    desc.ddpfPixelFormat = format;
    result = directDraw->CreateSurface(&desc, &zBuffer, nullptr);
    if (FAILED(result)) {
        zBuffer = nullptr;
        return result;
    }
    // If attaching fails, zBuffer stays set and the destructor releases it.
    return surface->AddAttachedSurface(zBuffer);
}
