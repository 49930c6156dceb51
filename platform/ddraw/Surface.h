// A DirectDraw surface of the stand-in: a pixel buffer in a layout, with its capabilities, lock
// and device-context state, source colour key, lost state, attachments (flip chain, mipmap
// levels, z-buffer), clipper and, on a primary, gamma control. One object answers the surface
// interfaces of DirectDraw 1, 3 and 4 and the gamma control, with one reference count.
#pragma once

#include "ddraw/PixelBuffer.h"
#include "ddraw/PixelFormat.h"
#include "ddraw/Raster.h"
#include "host/Object.h"
#include "platform/ddraw.h"

#include <memory>
#include <optional>
#include <vector>

namespace platform::ddraw {

class DirectDraw;

class Surface final : public host::Object<Surface, IDirectDrawSurface4, IDirectDrawSurface,
                          IDirectDrawSurface3, IDirectDrawGammaControl> {
public:
    Surface(DirectDraw* owner, const DDSCAPS2& caps, const Layout& layout,
        std::shared_ptr<PixelBuffer> pixels, bool videoMemory);

    static constexpr const char* interfaceName = "IDirectDrawSurface4";
    static std::span<const Interface> interfaces();
    // The other stand-ins' surface interfaces (Extensions.h).
    HRESULT queryOther(REFIID riid, void** object);

    HRESULT AddAttachedSurface(IDirectDrawSurface4* attached) override;
    HRESULT Blt(
        LPRECT dest, IDirectDrawSurface4* source, LPRECT sourceRect, DWORD flags, LPDDBLTFX fx) override;
    HRESULT BltFast(DWORD x, DWORD y, IDirectDrawSurface4* source, LPRECT sourceRect, DWORD flags) override;
    HRESULT DeleteAttachedSurface(DWORD flags, IDirectDrawSurface4* attached) override;
    HRESULT Flip(IDirectDrawSurface4* target, DWORD flags) override;
    HRESULT GetAttachedSurface(LPDDSCAPS2 caps, IDirectDrawSurface4** attached) override;
    HRESULT GetCaps(LPDDSCAPS2 caps) override;
    HRESULT GetClipper(IDirectDrawClipper** clipper) override;
    HRESULT GetColorKey(DWORD flags, LPDDCOLORKEY key) override;
    HRESULT GetDC(HDC* dc) override;
    HRESULT GetPixelFormat(LPDDPIXELFORMAT format) override;
    HRESULT GetSurfaceDesc(LPDDSURFACEDESC2 desc) override;
    HRESULT IsLost() override;
    HRESULT Lock(LPRECT rect, LPDDSURFACEDESC2 desc, DWORD flags, HANDLE event) override;
    HRESULT ReleaseDC(HDC dc) override;
    HRESULT Restore() override;
    HRESULT SetClipper(IDirectDrawClipper* clipper) override;
    HRESULT SetColorKey(DWORD flags, LPDDCOLORKEY key) override;
    HRESULT Unlock(LPRECT rect) override;

    HRESULT GetGammaRamp(DWORD flags, LPDDGAMMARAMP ramp) override;
    HRESULT SetGammaRamp(DWORD flags, LPDDGAMMARAMP ramp) override;

    // ---- Inside the stand-in ----
    // Holds `child` (one reference) as an attachment; implicit ones live and die with this.
    void attach(Surface* child, bool implicit);
    // The flip chain of a primary: this surface first, then its back buffers.
    void setFlipChain(std::vector<Surface*> chain) { flipChain = std::move(chain); }
    void markPrimary() { primary = true; }
    void setColorKeyValue(uint32_t key) { colorKey = key & pixelLayout.pixelMask(); }
    void lose() { lost = true; }
    // The owning DirectDraw object is gone: the pixels go, the object answers DDERR_INVALIDOBJECT.
    void orphan();

    DirectDraw* owner() const { return owningDirectDraw; }
    bool isVideoMemory() const { return videoMemory; }
    size_t videoBytes() const;
    const Layout& layout() const { return pixelLayout; }
    PixelBuffer& pixels() { return *pixelBuffer; }
    // The pixels as a render target, with the attached z-buffer (if any) as its z-plane.
    RenderTarget target() const;
    int width() const { return pixelBuffer ? pixelBuffer->width() : 0; }
    int height() const { return pixelBuffer ? pixelBuffer->height() : 0; }
    const DDSCAPS2& caps() const { return surfaceCaps; }

private:
    ~Surface() override;

    HRESULT usable() const
    {
        if (!owningDirectDraw || !pixelBuffer)
            return DDERR_INVALIDOBJECT;
        return lost ? DDERR_SURFACELOST : DD_OK;
    }
    HRESULT restoreTree();
    Surface* root();
    void changed();
    void present();
    // The rectangle a blit may write: the clipper's window area, or the whole surface.
    bool clipArea(RECT& area, bool& clipped);
    HRESULT bltEffects(const RECT& to, Surface& src, const RECT& from, DWORD flags, const DDBLTFX* fx,
        bool keyed, uint32_t key, const RECT& area);

    DirectDraw* owningDirectDraw;
    DDSCAPS2 surfaceCaps;
    Layout pixelLayout;
    std::shared_ptr<PixelBuffer> pixelBuffer;
    bool videoMemory;
    bool primary = false;
    bool lost = false;
    bool locked = false;
    bool lockedReadOnly = false;
    HDC deviceContext = nullptr;
    std::optional<uint32_t> colorKey;
    Surface* parent = nullptr;  // set on implicit surfaces: the surface whose chain they are in
    struct Attachment {
        Surface* surface;
        bool implicit;
    };
    std::vector<Attachment> attachments;
    std::vector<Surface*> flipChain;
    IDirectDrawClipper* currentClipper = nullptr;
    std::optional<DDGAMMARAMP> gammaRamp;
    int flips = 0;
    host::LastFound<Surface> lastSource;  // the source of the last blit into this surface

    friend class DirectDraw;
};

}  // namespace platform::ddraw
