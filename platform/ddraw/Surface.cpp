// Surfaces of the DirectDraw stand-in: interface lookup, reference counting, attachments,
// locks, descriptions, colour keys, device contexts, lost state, the flip chain and gamma.
// Blt and BltFast are in SurfaceBlt.cpp.
#include "ddraw/Surface.h"

#include "backend/Display.h"
#include "ddraw/DirectDraw.h"
#include "ddraw/Machine.h"
#include "gdi/SurfaceDC.h"
#include "host/Fault.h"
#include "host/System.h"
#include "platform/host.h"

#include <algorithm>
#include <cstring>

namespace platform::ddraw {

Surface::Surface(DirectDraw* owner, const DDSCAPS2& caps, const Layout& layout,
    std::shared_ptr<PixelBuffer> pixels, bool videoMemory)
    : owner_(owner)
    , caps_(caps)
    , layout_(layout)
    , pixels_(std::move(pixels))
    , videoMemory_(videoMemory)
{
    std::lock_guard<std::mutex> guard(machineLock());
    liveSurfaces().push_back(this);
}

Surface::~Surface()
{
    if (dc_)
        gdi::closeSurfaceDC(dc_);
    if (clipper_)
        clipper_->Release();
    for (Attachment& a : attached_) {
        if (a.implicit)
            a.surface->parent_ = nullptr;
        a.surface->Release();
    }
    if (primary_ && owner_)
        owner_->primaryGone(this);
    std::lock_guard<std::mutex> guard(machineLock());
    auto& live = liveSurfaces();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

std::span<const Surface::Interface> Surface::interfaces()
{
    static const Interface table[] = {
        answer<IDirectDrawSurface4>(IID_IDirectDrawSurface4),
        answer<IDirectDrawSurface>(IID_IDirectDrawSurface),
        answer<IDirectDrawSurface3>(IID_IDirectDrawSurface3),
        // Gamma is the primary's, where the driver has it.
        {&IID_IDirectDrawGammaControl,
            [](Surface& s) -> void* {
                bool offered = s.primary_ && s.owner_ && s.owner_->driver().gamma;
                return offered ? static_cast<IDirectDrawGammaControl*>(&s) : nullptr;
            }},
    };
    return table;
}

HRESULT Surface::queryOther(REFIID riid, void** object)
{
    if (InterfaceProvider provider = surfaceProvider(riid))
        return provider(static_cast<IDirectDrawSurface4*>(this), object);
    return E_NOINTERFACE;
}

void Surface::attach(Surface* child, bool implicit)
{
    if (implicit)
        child->parent_ = this;
    else
        child->AddRef();
    attached_.push_back(Attachment{child, implicit});
}

void Surface::orphan()
{
    if (dc_) {
        gdi::closeSurfaceDC(dc_);
        dc_ = nullptr;
    }
    owner_ = nullptr;
    pixels_.reset();
    locked_ = false;
}

RenderTarget Surface::target() const
{
    RenderTarget made = targetOf(*pixels_, layout_);
    for (const Attachment& a : attached_)
        if (a.surface->layout_.zBuffer && a.surface->pixels_) {
            PixelBuffer& depth = *a.surface->pixels_;
            made.z = ZPlane{depth.bits(), depth.pitch(), depth.bytesPerPixel()};
            break;
        }
    return made;
}

size_t Surface::videoBytes() const
{
    return videoMemory_ && pixels_
        ? static_cast<size_t>(pixels_->width()) * pixels_->height() * pixels_->bytesPerPixel()
        : 0;
}

Surface* Surface::root()
{
    Surface* s = this;
    while (s->parent_)
        s = s->parent_;
    return s;
}

void Surface::changed()
{
    pixels_->touched();
    if (primary_)
        present();
}

HRESULT Surface::AddAttachedSurface(IDirectDrawSurface4* attached)
{
    if (HRESULT injected = fault::take("IDirectDrawSurface4::AddAttachedSurface"))
        return injected;
    if (HRESULT state = usable(); state != DD_OK)
        return state;
    Surface* z = Surface::from(attached);
    if (!z || !z->pixels_)
        return DDERR_INVALIDOBJECT;
    if (!(z->caps_.dwCaps & DDSCAPS_ZBUFFER) || z == this)
        return DDERR_CANNOTATTACHSURFACE;
    for (const Attachment& a : attached_)
        if (a.surface->caps_.dwCaps & DDSCAPS_ZBUFFER)
            return DDERR_SURFACEALREADYATTACHED;
    if (z->width() != width() || z->height() != height())
        return DDERR_CANNOTATTACHSURFACE;
    attach(z, false);
    return DD_OK;
}

HRESULT Surface::DeleteAttachedSurface(DWORD, IDirectDrawSurface4* attached)
{
    if (!owner_)
        return DDERR_INVALIDOBJECT;
    Surface* target = attached ? Surface::from(attached) : nullptr;
    if (attached && !target)
        return DDERR_INVALIDOBJECT;
    bool found = false;
    for (auto it = attached_.begin(); it != attached_.end();) {
        if ((target && it->surface != target) || (!target && it->implicit)) {
            ++it;
            continue;
        }
        if (it->implicit)
            return DDERR_CANNOTDETACHSURFACE;
        Surface* gone = it->surface;
        it = attached_.erase(it);
        gone->Release();
        found = true;
    }
    return found || !target ? DD_OK : DDERR_SURFACENOTATTACHED;
}

HRESULT Surface::GetAttachedSurface(LPDDSCAPS2 caps, IDirectDrawSurface4** attached)
{
    if (HRESULT injected = fault::take("IDirectDrawSurface4::GetAttachedSurface"))
        return injected;
    if (!caps || !attached)
        return DDERR_INVALIDPARAMS;
    *attached = nullptr;
    if (!owner_)
        return DDERR_INVALIDOBJECT;
    for (const Attachment& a : attached_) {
        const DDSCAPS2& have = a.surface->caps_;
        if ((have.dwCaps & caps->dwCaps) == caps->dwCaps && (have.dwCaps2 & caps->dwCaps2) == caps->dwCaps2) {
            a.surface->AddRef();
            *attached = a.surface;
            return DD_OK;
        }
    }
    return DDERR_NOTFOUND;
}

HRESULT Surface::GetCaps(LPDDSCAPS2 caps)
{
    if (!caps)
        return DDERR_INVALIDPARAMS;
    if (!owner_)
        return DDERR_INVALIDOBJECT;
    *caps = caps_;
    return DD_OK;
}

HRESULT Surface::GetClipper(IDirectDrawClipper** clipper)
{
    if (!clipper)
        return DDERR_INVALIDPARAMS;
    *clipper = clipper_;
    if (!clipper_)
        return DDERR_NOCLIPPERATTACHED;
    clipper_->AddRef();
    return DD_OK;
}

HRESULT Surface::SetClipper(IDirectDrawClipper* clipper)
{
    if (HRESULT injected = fault::take("IDirectDrawSurface4::SetClipper"))
        return injected;
    if (!owner_)
        return DDERR_INVALIDOBJECT;
    if (clipper)
        clipper->AddRef();
    if (clipper_)
        clipper_->Release();
    clipper_ = clipper;
    return DD_OK;
}

HRESULT Surface::GetColorKey(DWORD flags, LPDDCOLORKEY key)
{
    if (!key || !(flags & DDCKEY_SRCBLT))
        return DDERR_INVALIDPARAMS;
    if (!owner_)
        return DDERR_INVALIDOBJECT;
    if (!key_)
        return DDERR_NOCOLORKEY;
    key->dwColorSpaceLowValue = key->dwColorSpaceHighValue = *key_;
    return DD_OK;
}

HRESULT Surface::SetColorKey(DWORD flags, LPDDCOLORKEY key)
{
    if (HRESULT injected = fault::take("IDirectDrawSurface4::SetColorKey"))
        return injected;
    if (!owner_)
        return DDERR_INVALIDOBJECT;
    if (flags != DDCKEY_SRCBLT)
        return DDERR_NOCOLORKEYHW;
    if (!key) {
        key_.reset();
        return DD_OK;
    }
    // Only single-value keys exist on memory surfaces.
    if (key->dwColorSpaceLowValue != key->dwColorSpaceHighValue)
        return DDERR_NOCOLORKEYHW;
    setColorKeyValue(key->dwColorSpaceLowValue);
    return DD_OK;
}

HRESULT Surface::GetPixelFormat(LPDDPIXELFORMAT format)
{
    if (!format || format->dwSize != sizeof(DDPIXELFORMAT))
        return DDERR_INVALIDPARAMS;
    if (!owner_)
        return DDERR_INVALIDOBJECT;
    *format = layout_.format;
    return DD_OK;
}

HRESULT Surface::GetSurfaceDesc(LPDDSURFACEDESC2 desc)
{
    if (HRESULT injected = fault::take("IDirectDrawSurface4::GetSurfaceDesc"))
        return injected;
    if (!desc || !validDesc2Size(desc->dwSize))
        return DDERR_INVALIDPARAMS;
    if (!owner_ || !pixels_)
        return DDERR_INVALIDOBJECT;
    DWORD size = desc->dwSize;
    std::memset(desc, 0, sizeof *desc);
    desc->dwSize = size;
    desc->dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
    desc->dwWidth = static_cast<DWORD>(pixels_->width());
    desc->dwHeight = static_cast<DWORD>(pixels_->height());
    desc->lPitch = pixels_->pitch();
    desc->ddpfPixelFormat = layout_.format;
    desc->ddsCaps = caps_;
    if (key_) {
        desc->dwFlags |= DDSD_CKSRCBLT;
        desc->ddckCKSrcBlt.dwColorSpaceLowValue = desc->ddckCKSrcBlt.dwColorSpaceHighValue = *key_;
    }
    if (chain_.size() > 1) {
        desc->dwFlags |= DDSD_BACKBUFFERCOUNT;
        desc->dwBackBufferCount = static_cast<DWORD>(chain_.size() - 1);
    }
    if (caps_.dwCaps & DDSCAPS_MIPMAP) {
        DWORD levels = 1;
        for (Surface* s = this;;) {
            Surface* next = nullptr;
            for (const Attachment& a : s->attached_)
                if (a.implicit && (a.surface->caps_.dwCaps & DDSCAPS_MIPMAP))
                    next = a.surface;
            if (!next)
                break;
            ++levels;
            s = next;
        }
        desc->dwFlags |= DDSD_MIPMAPCOUNT;
        desc->dwMipMapCount = levels;
    }
    return DD_OK;
}

HRESULT Surface::IsLost()
{
    if (!owner_)
        return DDERR_INVALIDOBJECT;
    return lost_ ? DDERR_SURFACELOST : DD_OK;
}

HRESULT Surface::restoreTree()
{
    lost_ = false;
    for (const Attachment& a : attached_)
        if (a.implicit)
            a.surface->restoreTree();
    return DD_OK;
}

HRESULT Surface::Restore()
{
    if (HRESULT injected = fault::take("IDirectDrawSurface4::Restore"))
        return injected;
    if (!owner_)
        return DDERR_INVALIDOBJECT;
    // A back buffer or mipmap level is restored with the surface whose chain it belongs to.
    return root()->restoreTree();
}

HRESULT Surface::Lock(LPRECT rect, LPDDSURFACEDESC2 desc, DWORD flags, HANDLE)
{
    if (HRESULT injected = fault::take("IDirectDrawSurface4::Lock"))
        return injected;
    if (!desc || !validDesc2Size(desc->dwSize))
        return DDERR_INVALIDPARAMS;
    if (HRESULT state = usable(); state != DD_OK)
        return state;
    if (locked_ || dc_)
        return DDERR_SURFACEBUSY;
    RECT area{0, 0, width(), height()};
    if (rect) {
        if (rect->left < 0 || rect->top < 0 || rect->right > width() || rect->bottom > height()
            || rect->left >= rect->right || rect->top >= rect->bottom)
            return DDERR_INVALIDRECT;
        area = *rect;
    }
    HRESULT described = GetSurfaceDesc(desc);
    if (described != DD_OK)
        return described;
    desc->dwFlags |= DDSD_LPSURFACE;
    desc->lpSurface = pixels_->row(area.top) + static_cast<ptrdiff_t>(area.left) * pixels_->bytesPerPixel();
    locked_ = true;
    lockedReadOnly_ = (flags & DDLOCK_READONLY) != 0;
    return DD_OK;
}

HRESULT Surface::Unlock(LPRECT)
{
    if (HRESULT injected = fault::take("IDirectDrawSurface4::Unlock"))
        return injected;
    if (!owner_ || !pixels_)
        return DDERR_INVALIDOBJECT;
    if (!locked_)
        return DDERR_NOTLOCKED;
    locked_ = false;
    if (!lockedReadOnly_)
        changed();
    return DD_OK;
}

HRESULT Surface::GetDC(HDC* dc)
{
    if (HRESULT injected = fault::take("IDirectDrawSurface4::GetDC"))
        return injected;
    if (!dc)
        return DDERR_INVALIDPARAMS;
    *dc = nullptr;
    if (HRESULT state = usable(); state != DD_OK)
        return state;
    if (dc_)
        return DDERR_DCALREADYCREATED;
    if (locked_)
        return DDERR_SURFACEBUSY;
    if (layout_.zBuffer)
        return DDERR_CANTCREATEDC;
    dc_ = gdi::openSurfaceDC(target());
    if (!dc_)
        return DDERR_OUTOFMEMORY;
    *dc = dc_;
    return DD_OK;
}

HRESULT Surface::ReleaseDC(HDC dc)
{
    if (HRESULT injected = fault::take("IDirectDrawSurface4::ReleaseDC"))
        return injected;
    if (!owner_)
        return DDERR_INVALIDOBJECT;
    if (!dc_ || dc != dc_)
        return DDERR_INVALIDPARAMS;
    // A lost surface keeps its context, so that the retry after Restore can give it back.
    if (lost_)
        return DDERR_SURFACELOST;
    gdi::closeSurfaceDC(dc_);
    dc_ = nullptr;
    changed();
    return DD_OK;
}

HRESULT Surface::Flip(IDirectDrawSurface4* target, DWORD)
{
    if (HRESULT injected = fault::take("IDirectDrawSurface4::Flip"))
        return injected;
    if (!owner_)
        return DDERR_INVALIDOBJECT;
    if (chain_.size() < 2)
        return DDERR_NOTFLIPPABLE;
    if (!owner_->exclusive())
        return DDERR_NOEXCLUSIVEMODE;
    for (Surface* s : chain_) {
        if (s->lost_)
            return DDERR_SURFACELOST;
        if (s->locked_ || s->dc_)
            return DDERR_SURFACEBUSY;
    }
    size_t steps = 1;
    if (target) {
        Surface* wanted = Surface::from(target);
        auto at = std::find(chain_.begin() + 1, chain_.end(), wanted);
        if (at == chain_.end())
            return DDERR_INVALIDPARAMS;
        steps = static_cast<size_t>(at - chain_.begin());
    }
    // The buffers move forward through the chain: the first back buffer's pixels are shown.
    for (size_t n = 0; n < steps; ++n) {
        std::shared_ptr<PixelBuffer> shown = std::move(chain_[1]->pixels_);
        for (size_t i = 1; i + 1 < chain_.size(); ++i)
            chain_[i]->pixels_ = std::move(chain_[i + 1]->pixels_);
        chain_.back()->pixels_ = std::move(pixels_);
        pixels_ = std::move(shown);
        ++flips_;
    }
    present();
    return DD_OK;
}

HRESULT Surface::GetGammaRamp(DWORD, LPDDGAMMARAMP ramp)
{
    if (HRESULT injected = fault::take("IDirectDrawGammaControl::GetGammaRamp"))
        return injected;
    if (!ramp)
        return DDERR_INVALIDPARAMS;
    if (!owner_)
        return DDERR_INVALIDOBJECT;
    if (gamma_) {
        *ramp = *gamma_;
        return DD_OK;
    }
    for (int i = 0; i < 256; ++i)
        ramp->red[i] = ramp->green[i] = ramp->blue[i] = static_cast<WORD>(i * 257);
    return DD_OK;
}

HRESULT Surface::SetGammaRamp(DWORD, LPDDGAMMARAMP ramp)
{
    if (HRESULT injected = fault::take("IDirectDrawGammaControl::SetGammaRamp"))
        return injected;
    if (!ramp)
        return DDERR_INVALIDPARAMS;
    if (!owner_)
        return DDERR_INVALIDOBJECT;
    gamma_ = *ramp;
    present();
    return DD_OK;
}

bool Surface::clipArea(RECT& area, bool& clipped)
{
    area = RECT{0, 0, width(), height()};
    clipped = false;
    HWND window = nullptr;
    if (!clipper_ || clipper_->GetHWnd(&window) != DD_OK || !window)
        return true;
    clipped = true;
    RECT client{};
    POINT origin{0, 0};
    if (!GetClientRect(window, &client) || !ClientToScreen(window, &origin))
        return false;
    area.left = std::max<LONG>(area.left, origin.x);
    area.top = std::max<LONG>(area.top, origin.y);
    area.right = std::min<LONG>(area.right, origin.x + client.right);
    area.bottom = std::min<LONG>(area.bottom, origin.y + client.bottom);
    return area.left < area.right && area.top < area.bottom;
}

void Surface::present()
{
    if (!owner_ || !pixels_)
        return;
    HWND window = owner_->window();
    if (clipper_) {
        HWND bound = nullptr;
        if (clipper_->GetHWnd(&bound) == DD_OK && bound)
            window = bound;
    }
    RECT area{0, 0, width(), height()};
    if (!owner_->exclusive() && window) {
        RECT client{};
        POINT origin{0, 0};
        if (!GetClientRect(window, &client) || !ClientToScreen(window, &origin))
            return;
        area.left = std::max<LONG>(0, origin.x);
        area.top = std::max<LONG>(0, origin.y);
        area.right = std::min<LONG>(width(), origin.x + client.right);
        area.bottom = std::min<LONG>(height(), origin.y + client.bottom);
        // A minimised window has no client area to show.
        if (area.left >= area.right || area.top >= area.bottom)
            return;
    }
    RenderTarget shown = targetOf(*pixels_, layout_);
    shown.bits = shown.at(area.left, area.top);
    shown.width = area.right - area.left;
    shown.height = area.bottom - area.top;
    display().present(window, FrameView{shown, gamma_ ? &*gamma_ : nullptr});
}

}  // namespace platform::ddraw
