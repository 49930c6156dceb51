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

// Tracks a surface from its entry in the shared list of live surfaces, under machineLock(), to its
// removal there, and answers the state calls in between. Pixels live in a shared PixelBuffer, so
// Flip can rotate buffers between surfaces without copying. A lock and a device context exclude
// each other, and Flip refuses while a surface in the chain holds either. Writes through Unlock
// and ReleaseDC end in changed(), which marks the buffer and, on a primary, calls present(); Flip
// and SetGammaRamp call present() directly. After orphan() the owner and the pixels are null,
// which the entry points test before using them.
Surface::Surface(DirectDraw* owner, const DDSCAPS2& caps, const Layout& layout,
    std::shared_ptr<PixelBuffer> pixels, bool videoMemory)
    : owningDirectDraw(owner)
    , surfaceCaps(caps)
    , pixelLayout(layout)
    , pixelBuffer(std::move(pixels))
    , videoMemory(videoMemory)
{
    std::lock_guard<std::mutex> guard(machineLock());
    liveSurfaces().push_back(this);
}

// Undoes what the surface holds in dependency order: the device context goes while the pixels it
// was opened on still exist, then the clipper and attachment references, then the owner's record
// of its primary, and last the entry in the live list.
Surface::~Surface()
{
    if (deviceContext)
        gdi::closeSurfaceDC(deviceContext);
    if (currentClipper)
        currentClipper->Release();
    for (Attachment& a : attachments) {
        // The child may outlive this surface if a program still holds a reference to it, so its
        // parent pointer is cleared first; otherwise root() would later follow it to a destroyed
        // object.
        if (a.implicit)
            a.surface->parent = nullptr;
        a.surface->Release();
    }
    // An orphaned surface has no owner left to tell, hence the second test.
    if (primary && owningDirectDraw)
        owningDirectDraw->primaryGone(this);
    // The lock is taken only here because releasing an attachment can run this same destructor for
    // the child, which locks for itself, and a std::mutex cannot be locked twice by one thread.
    std::lock_guard<std::mutex> guard(machineLock());
    auto& live = liveSurfaces();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

// The table is built once and shared by all surfaces, so whatever differs between objects must be
// decided inside an entry's function. The gamma entry does that by returning null for a surface
// that is not a primary or whose driver lacks gamma.
std::span<const Surface::Interface> Surface::interfaces()
{
    static const Interface table[] = {
        answer<IDirectDrawSurface4>(IID_IDirectDrawSurface4),
        answer<IDirectDrawSurface>(IID_IDirectDrawSurface),
        answer<IDirectDrawSurface3>(IID_IDirectDrawSurface3),
        // Gamma is the primary's, where the driver has it.
        {&IID_IDirectDrawGammaControl,
            [](Surface& s) -> void* {
                bool offered = s.primary && s.owningDirectDraw && s.owningDirectDraw->driver().gamma;
                return offered ? static_cast<IDirectDrawGammaControl*>(&s) : nullptr;
            }},
    };
    return table;
}

// Handles interface ids registered by a provider. The provider is given the IDirectDrawSurface4
// view of this object, so it must not expect a Surface pointer.
HRESULT Surface::queryOther(REFIID riid, void** object)
{
    if (InterfaceProvider provider = surfaceProvider(riid))
        return provider(static_cast<IDirectDrawSurface4*>(this), object);
    return E_NOINTERFACE;
}

// Either way the list ends up owning one reference, which the destructor or DeleteAttachedSurface
// releases. For an implicit child the caller's own reference is taken over, so the caller must not
// release it afterwards; for an explicit one a new reference is added.
void Surface::attach(Surface* child, bool implicit)
{
    if (implicit)
        child->parent = this;
    else
        child->AddRef();
    attachments.push_back(Attachment{child, implicit});
}

void Surface::orphan()
{
    // The context was opened on the pixel memory, so it has to be closed before the buffer is
    // dropped below.
    if (deviceContext) {
        gdi::closeSurfaceDC(deviceContext);
        deviceContext = nullptr;
    }
    owningDirectDraw = nullptr;
    pixelBuffer.reset();
    locked = false;
}

// The pixel buffer must be present, since it is dereferenced unchecked. The z-plane comes from the
// first attachment with a z-buffer layout that still has pixels; an orphaned z-buffer is passed
// over, and without a match the target has no z-plane.
RenderTarget Surface::target() const
{
    RenderTarget made = targetOf(*pixelBuffer, pixelLayout);
    for (const Attachment& a : attachments)
        if (a.surface->pixelLayout.zBuffer && a.surface->pixelBuffer) {
            PixelBuffer& depth = *a.surface->pixelBuffer;
            made.z = ZPlane{depth.bits(), depth.pitch(), depth.bytesPerPixel()};
            break;
        }
    return made;
}

// Counts visible pixels only, without any row padding in the pitch: 640 × 480 at 2 bytes gives
// 614400. System-memory surfaces and orphaned ones count as 0.
size_t Surface::videoBytes() const
{
    return videoMemory && pixelBuffer
        ? static_cast<size_t>(pixelBuffer->width()) * pixelBuffer->height() * pixelBuffer->bytesPerPixel()
        : 0;
}

// Climbs the parent links, which are set only on implicit attachments. A z-buffer attached by the
// program is therefore its own root.
Surface* Surface::root()
{
    Surface* s = this;
    while (s->parent)
        s = s->parent;
    return s;
}

// To be called after each completed write to the pixels, and only while the buffer exists. On a
// primary it also puts the result on screen, since there is no other step that would show a direct
// write.
void Surface::changed()
{
    pixelBuffer->touched();
    if (primary)
        present();
}

HRESULT Surface::AddAttachedSurface(IDirectDrawSurface4* attached)
{
    if (HRESULT injected = fault::take("IDirectDrawSurface4::AddAttachedSurface"))
        return injected;
    if (HRESULT state = usable(); state != DD_OK)
        return state;
    Surface* z = Surface::from(attached);
    if (!z || !z->pixelBuffer)
        return DDERR_INVALIDOBJECT;
    if (!(z->surfaceCaps.dwCaps & DDSCAPS_ZBUFFER) || z == this)
        return DDERR_CANNOTATTACHSURFACE;
    // One z-buffer at most: target() takes the first it finds, so a second would be ignored.
    for (const Attachment& a : attachments)
        if (a.surface->surfaceCaps.dwCaps & DDSCAPS_ZBUFFER)
            return DDERR_SURFACEALREADYATTACHED;
    if (z->width() != width() || z->height() != height())
        return DDERR_CANNOTATTACHSURFACE;
    attach(z, false);
    return DD_OK;
}

// A null argument means every explicit attachment: implicit ones are skipped and the call succeeds
// even if nothing was attached. Naming an implicit child is refused, because it belongs to the
// chain, and naming a surface that is not attached gives DDERR_SURFACENOTATTACHED.
HRESULT Surface::DeleteAttachedSurface(DWORD, IDirectDrawSurface4* attached)
{
    if (!owningDirectDraw)
        return DDERR_INVALIDOBJECT;
    Surface* target = attached ? Surface::from(attached) : nullptr;
    if (attached && !target)
        return DDERR_INVALIDOBJECT;
    bool found = false;
    for (auto it = attachments.begin(); it != attachments.end();) {
        if ((target && it->surface != target) || (!target && it->implicit)) {
            ++it;
            continue;
        }
        if (it->implicit)
            return DDERR_CANNOTDETACHSURFACE;
        Surface* gone = it->surface;
        // The entry leaves the list before its reference is released, so the list never holds a
        // pointer to a surface that may just have been destroyed.
        it = attachments.erase(it);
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
    if (!owningDirectDraw)
        return DDERR_INVALIDOBJECT;
    for (const Attachment& a : attachments) {
        const DDSCAPS2& have = a.surface->surfaceCaps;
        // Every requested bit must be present, while extra bits on the attachment do no harm. The
        // first match wins, so a request with no bits set returns the first attachment.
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
    if (!owningDirectDraw)
        return DDERR_INVALIDOBJECT;
    *caps = surfaceCaps;
    return DD_OK;
}

HRESULT Surface::GetClipper(IDirectDrawClipper** clipper)
{
    if (!clipper)
        return DDERR_INVALIDPARAMS;
    *clipper = currentClipper;
    if (!currentClipper)
        return DDERR_NOCLIPPERATTACHED;
    currentClipper->AddRef();
    return DD_OK;
}

HRESULT Surface::SetClipper(IDirectDrawClipper* clipper)
{
    if (HRESULT injected = fault::take("IDirectDrawSurface4::SetClipper"))
        return injected;
    if (!owningDirectDraw)
        return DDERR_INVALIDOBJECT;
    // The new clipper is referenced before the old one is released; with the same clipper passed
    // again, the opposite order could destroy it in between.
    if (clipper)
        clipper->AddRef();
    if (currentClipper)
        currentClipper->Release();
    currentClipper = clipper;
    return DD_OK;
}

HRESULT Surface::GetColorKey(DWORD flags, LPDDCOLORKEY key)
{
    if (!key || !(flags & DDCKEY_SRCBLT))
        return DDERR_INVALIDPARAMS;
    if (!owningDirectDraw)
        return DDERR_INVALIDOBJECT;
    if (!colorKey)
        return DDERR_NOCOLORKEY;
    // The stored key was masked to the layout's pixel bits by setColorKeyValue(), so this can
    // differ from the value the program set.
    key->dwColorSpaceLowValue = key->dwColorSpaceHighValue = *colorKey;
    return DD_OK;
}

HRESULT Surface::SetColorKey(DWORD flags, LPDDCOLORKEY key)
{
    if (HRESULT injected = fault::take("IDirectDrawSurface4::SetColorKey"))
        return injected;
    if (!owningDirectDraw)
        return DDERR_INVALIDOBJECT;
    if (flags != DDCKEY_SRCBLT)
        return DDERR_NOCOLORKEYHW;
    if (!key) {
        colorKey.reset();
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
    if (!owningDirectDraw)
        return DDERR_INVALIDOBJECT;
    *format = pixelLayout.format;
    return DD_OK;
}

HRESULT Surface::GetSurfaceDesc(LPDDSURFACEDESC2 desc)
{
    if (HRESULT injected = fault::take("IDirectDrawSurface4::GetSurfaceDesc"))
        return injected;
    if (!desc || !validDesc2Size(desc->dwSize))
        return DDERR_INVALIDPARAMS;
    if (!owningDirectDraw || !pixelBuffer)
        return DDERR_INVALIDOBJECT;
    // The caller's dwSize is saved across the clearing and put back. lpSurface stays null here;
    // Lock fills it in afterwards.
    DWORD size = desc->dwSize;
    std::memset(desc, 0, sizeof *desc);
    desc->dwSize = size;
    desc->dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
    desc->dwWidth = static_cast<DWORD>(pixelBuffer->width());
    desc->dwHeight = static_cast<DWORD>(pixelBuffer->height());
    desc->lPitch = pixelBuffer->pitch();
    desc->ddpfPixelFormat = pixelLayout.format;
    desc->ddsCaps = surfaceCaps;
    if (colorKey) {
        desc->dwFlags |= DDSD_CKSRCBLT;
        desc->ddckCKSrcBlt.dwColorSpaceLowValue = desc->ddckCKSrcBlt.dwColorSpaceHighValue = *colorKey;
    }
    // The chain includes this surface, so three buffers are reported as two back buffers. Surfaces
    // without a chain leave the flag clear.
    if (flipChain.size() > 1) {
        desc->dwFlags |= DDSD_BACKBUFFERCOUNT;
        desc->dwBackBufferCount = static_cast<DWORD>(flipChain.size() - 1);
    }
    if (surfaceCaps.dwCaps & DDSCAPS_MIPMAP) {
        DWORD levels = 1;
        // Walks down the mipmap chain through implicit attachments and counts this surface as the
        // first level. Called on a lower level it counts only from there: in a chain of 256, 128
        // and 64, the 128 level answers 2.
        for (Surface* s = this;;) {
            Surface* next = nullptr;
            for (const Attachment& a : s->attachments)
                if (a.implicit && (a.surface->surfaceCaps.dwCaps & DDSCAPS_MIPMAP))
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
    if (!owningDirectDraw)
        return DDERR_INVALIDOBJECT;
    return lost ? DDERR_SURFACELOST : DD_OK;
}

// Clears the lost flag here and down the implicit attachments; pixel contents are not touched. An
// explicitly attached z-buffer keeps its flag and needs its own Restore.
HRESULT Surface::restoreTree()
{
    lost = false;
    for (const Attachment& a : attachments)
        if (a.implicit)
            a.surface->restoreTree();
    return DD_OK;
}

HRESULT Surface::Restore()
{
    if (HRESULT injected = fault::take("IDirectDrawSurface4::Restore"))
        return injected;
    if (!owningDirectDraw)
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
    // One lock at a time, even for separate rectangles, because a single flag records it and
    // Unlock ignores its rectangle.
    if (locked || deviceContext)
        return DDERR_SURFACEBUSY;
    RECT area{0, 0, width(), height()};
    if (rect) {
        // An empty or inverted rectangle is refused as well as one that reaches past the edges.
        if (rect->left < 0 || rect->top < 0 || rect->right > width() || rect->bottom > height()
            || rect->left >= rect->right || rect->top >= rect->bottom)
            return DDERR_INVALIDRECT;
        area = *rect;
    }
    HRESULT described = GetSurfaceDesc(desc);
    if (described != DD_OK)
        return described;
    desc->dwFlags |= DDSD_LPSURFACE;
    // Points at the rectangle's first pixel, while lPitch remains that of the whole surface: with
    // left 10 and 2 bytes per pixel, the pointer is 20 bytes into row top.
    desc->lpSurface
        = pixelBuffer->row(area.top) + static_cast<ptrdiff_t>(area.left) * pixelBuffer->bytesPerPixel();
    locked = true;
    lockedReadOnly = (flags & DDLOCK_READONLY) != 0;
    return DD_OK;
}

// Lost surfaces are not refused, so a lock taken before the loss can still be given back. A
// read-only lock skips changed(), which saves a needless present of a primary.
HRESULT Surface::Unlock(LPRECT)
{
    if (HRESULT injected = fault::take("IDirectDrawSurface4::Unlock"))
        return injected;
    if (!owningDirectDraw || !pixelBuffer)
        return DDERR_INVALIDOBJECT;
    if (!locked)
        return DDERR_NOTLOCKED;
    locked = false;
    if (!lockedReadOnly)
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
    // State is checked before the context and the lock, so a lost surface answers
    // DDERR_SURFACELOST even when it is also busy.
    if (HRESULT state = usable(); state != DD_OK)
        return state;
    if (deviceContext)
        return DDERR_DCALREADYCREATED;
    if (locked)
        return DDERR_SURFACEBUSY;
    if (pixelLayout.zBuffer)
        return DDERR_CANTCREATEDC;
    deviceContext = gdi::openSurfaceDC(target());
    if (!deviceContext)
        return DDERR_OUTOFMEMORY;
    *dc = deviceContext;
    return DD_OK;
}

HRESULT Surface::ReleaseDC(HDC dc)
{
    if (HRESULT injected = fault::take("IDirectDrawSurface4::ReleaseDC"))
        return injected;
    if (!owningDirectDraw)
        return DDERR_INVALIDOBJECT;
    // Only the handle that GetDC gave out is accepted; a null or foreign one leaves the context
    // open.
    if (!deviceContext || dc != deviceContext)
        return DDERR_INVALIDPARAMS;
    // A lost surface keeps its context, so that the retry after Restore can give it back.
    if (lost)
        return DDERR_SURFACELOST;
    gdi::closeSurfaceDC(deviceContext);
    deviceContext = nullptr;
    changed();
    return DD_OK;
}

HRESULT Surface::Flip(IDirectDrawSurface4* target, DWORD)
{
    if (HRESULT injected = fault::take("IDirectDrawSurface4::Flip"))
        return injected;
    if (!owningDirectDraw)
        return DDERR_INVALIDOBJECT;
    if (flipChain.size() < 2)
        return DDERR_NOTFLIPPABLE;
    if (!owningDirectDraw->exclusive())
        return DDERR_NOEXCLUSIVEMODE;
    // The whole chain is checked before the first buffer moves. A lock or context refers to one
    // buffer's memory, and rotating it to another surface would leave the holder drawing into the
    // wrong picture.
    for (Surface* s : flipChain) {
        if (s->lost)
            return DDERR_SURFACELOST;
        if (s->locked || s->deviceContext)
            return DDERR_SURFACEBUSY;
    }
    size_t steps = 1;
    if (target) {
        Surface* wanted = Surface::from(target);
        // The search starts behind the front surface, so naming the primary itself is an error.
        // The position found is the number of rotations: the second back buffer gives 2.
        auto at = std::find(flipChain.begin() + 1, flipChain.end(), wanted);
        if (at == flipChain.end())
            return DDERR_INVALIDPARAMS;
        steps = static_cast<size_t>(at - flipChain.begin());
    }
    // The buffers move forward through the chain: the first back buffer's pixels are shown.
    for (size_t n = 0; n < steps; ++n) {
        // One rotation. With buffers 1, 2, 3 on the front and two back surfaces, 2 is set aside, 3
        // moves to the first back surface, 1 goes to the last, and 2 becomes the front: 2, 3, 1.
        // Surface objects keep their identity, so pointers a program holds stay valid.
        std::shared_ptr<PixelBuffer> shown = std::move(flipChain[1]->pixelBuffer);
        for (size_t i = 1; i + 1 < flipChain.size(); ++i)
            flipChain[i]->pixelBuffer = std::move(flipChain[i + 1]->pixelBuffer);
        flipChain.back()->pixelBuffer = std::move(pixelBuffer);
        pixelBuffer = std::move(shown);
        ++flips;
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
    if (!owningDirectDraw)
        return DDERR_INVALIDOBJECT;
    if (gammaRamp) {
        *ramp = *gammaRamp;
        return DD_OK;
    }
    // With no ramp set the identity is reported: 257 spreads 0–255 evenly over 16 bits, so 255
    // becomes 65535.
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
    if (!owningDirectDraw)
        return DDERR_INVALIDOBJECT;
    gammaRamp = *ramp;
    // The pixels are unchanged, but the picture has to be shown again for the new ramp to take
    // effect.
    present();
    return DD_OK;
}

// Returns false when nothing may be drawn, and then `area` may be inverted, so callers must not
// use it as it stands. `clipped` tells whether a clipper window limited the area. The window's
// screen position is used directly as surface coordinates.
bool Surface::clipArea(RECT& area, bool& clipped)
{
    area = RECT{0, 0, width(), height()};
    clipped = false;
    HWND window = nullptr;
    // A clipper without a window sets no limit, so the whole surface stays writable.
    if (!currentClipper || currentClipper->GetHWnd(&window) != DD_OK || !window)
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

// Shows the whole surface in exclusive mode or without a window, otherwise the part beneath the
// window's client area. A clipper's window takes precedence over the owner's. Failure to find the
// client area just skips the frame.
void Surface::present()
{
    if (!owningDirectDraw || !pixelBuffer)
        return;
    HWND window = owningDirectDraw->window();
    if (currentClipper) {
        HWND bound = nullptr;
        if (currentClipper->GetHWnd(&bound) == DD_OK && bound)
            window = bound;
    }
    RECT area{0, 0, width(), height()};
    if (!owningDirectDraw->exclusive() && window) {
        RECT client{};
        POINT origin{0, 0};
        if (!GetClientRect(window, &client) || !ClientToScreen(window, &origin))
            return;
        // Client coordinates start at 0, so right and bottom are also its size. On a 640 × 480
        // surface, a 100 × 50 client area at (-20, 10) gives columns 0–80 and rows 10–60.
        area.left = std::max<LONG>(0, origin.x);
        area.top = std::max<LONG>(0, origin.y);
        area.right = std::min<LONG>(width(), origin.x + client.right);
        area.bottom = std::min<LONG>(height(), origin.y + client.bottom);
        // A minimised window has no client area to show.
        if (area.left >= area.right || area.top >= area.bottom)
            return;
    }
    RenderTarget shown = targetOf(*pixelBuffer, pixelLayout);
    // Moves the view to the visible corner without copying; the pitch still describes the full
    // surface, so rows keep their spacing.
    shown.bits = shown.at(area.left, area.top);
    shown.width = area.right - area.left;
    shown.height = area.bottom - area.top;
    display().present(window, FrameView{shown, gammaRamp ? &*gammaRamp : nullptr});
}

}  // namespace platform::ddraw
