// Surface creation from descriptions: primaries with their flip chain, off-screen plain
// surfaces, textures with mipmap levels and z-buffers, placed in video memory while the
// driver's budget lasts (or as asked), else in system memory.
#include "ddraw/DirectDraw.h"
#include "ddraw/Machine.h"
#include "ddraw/Surface.h"
#include "host/Fault.h"

#include <algorithm>
#include <cstring>

namespace platform::ddraw {

namespace {

// Turns a surface description into a chain of Surface objects. Both CreateSurface overloads check
// their arguments and hand a wide description to createFromDesc, which settles size, format and
// buffer count in a Plan, chooses one kind of memory for all of it, and only then allocates. Each
// surface is attached to the one before it, and the first is what the caller receives. A finished
// primary is remembered, which bars a second one.
constexpr int maximumSide = 16384;

// Holds what is decided before anything is allocated. planBytes and the allocation loop both work
// out level sizes from it and must do so alike, or the budget check would not match what is made.
struct Plan {
    int width = 0, height = 0;
    Layout layout;
    DDSCAPS2 caps{};
    int buffers = 1;  // a primary's flip chain, or a texture's mipmap levels
    bool texture = false;
};

// A 64 by 16 texture of 3 levels at 2 bytes per pixel counts 1024 + 256 + 64 pixels, so 2688
// bytes. Sides stop at 1, and a flip chain counts every buffer at full size.
size_t planBytes(const Plan& plan)
{
    size_t total = 0;
    for (int i = 0; i < plan.buffers; ++i) {
        int w = plan.texture ? std::max(1, plan.width >> i) : plan.width;
        int h = plan.texture ? std::max(1, plan.height >> i) : plan.height;
        total += static_cast<size_t>(w) * h * plan.layout.bytesPerPixel;
    }
    return total;
}

}  // namespace

HRESULT DirectDraw::CreateSurface(LPDDSURFACEDESC desc, IDirectDrawSurface** surface, IUnknown* outer)
{
    if (HRESULT injected = fault::take("IDirectDraw::CreateSurface"))
        return injected;
    if (!desc || !surface || !validDescSize(desc->dwSize) || outer)
        return DDERR_INVALIDPARAMS;
    *surface = nullptr;
    DDSURFACEDESC2 wide{};
    // The two structs agree up to ddsCaps, so that part is copied whole. The older caps hold
    // dwCaps alone; dwCaps2 stays zero, so a managed texture cannot be asked for through this
    // overload.
    std::memcpy(&wide, desc, offsetof(DDSURFACEDESC, ddsCaps));
    wide.dwSize = DDSURFACEDESC2_SIZE;
    wide.ddsCaps.dwCaps = desc->ddsCaps.dwCaps;
    Surface* made = nullptr;
    HRESULT result = createFromDesc(wide, made);
    if (result == DD_OK)
        *surface = static_cast<IDirectDrawSurface*>(made);
    return result;
}

HRESULT DirectDraw::CreateSurface(LPDDSURFACEDESC2 desc, IDirectDrawSurface4** surface, IUnknown* outer)
{
    if (HRESULT injected = fault::take("IDirectDraw4::CreateSurface"))
        return injected;
    if (!desc || !surface || !validDesc2Size(desc->dwSize) || outer)
        return DDERR_INVALIDPARAMS;
    *surface = nullptr;
    Surface* made = nullptr;
    HRESULT result = createFromDesc(*desc, made);
    if (result == DD_OK)
        *surface = made;
    return result;
}

HRESULT DirectDraw::createFromDesc(const DDSURFACEDESC2& desc, Surface*& made)
{
    if (!cooperativeLevel)
        return DDERR_NOCOOPERATIVELEVELSET;
    DWORD caps = (desc.dwFlags & DDSD_CAPS) ? desc.ddsCaps.dwCaps : DDSCAPS_OFFSCREENPLAIN;
    DWORD caps2 = (desc.dwFlags & DDSD_CAPS) ? desc.ddsCaps.dwCaps2 : 0;
    if ((caps & DDSCAPS_SYSTEMMEMORY) && (caps & DDSCAPS_VIDEOMEMORY))
        return DDERR_INVALIDCAPS;
    bool primary = caps & DDSCAPS_PRIMARYSURFACE;
    bool zBuffer = caps & DDSCAPS_ZBUFFER;
    bool texture = caps & DDSCAPS_TEXTURE;
    bool managed = caps2 & DDSCAPS2_TEXTUREMANAGE;
    // The bools add up as integers, so a sum above 1 means two kinds were asked for at once. A sum
    // of 0 is allowed and takes the same path as an off-screen surface.
    if (primary + zBuffer + texture > 1 || (managed && !texture))
        return DDERR_INVALIDCAPS;

    Plan plan;
    plan.texture = texture;
    if (primary) {
        if (primarySurface)
            return DDERR_PRIMARYSURFACEALREADYEXISTS;
        // A primary takes its size and format from the display, so a description that brings its
        // own is refused.
        if (desc.dwFlags & (DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT))
            return DDERR_INVALIDPARAMS;
        displayFormat(plan.width, plan.height, plan.layout);
        if (caps & DDSCAPS_FLIP) {
            if (!(caps & DDSCAPS_COMPLEX) || !(desc.dwFlags & DDSD_BACKBUFFERCOUNT)
                || desc.dwBackBufferCount < 1 || desc.dwBackBufferCount > 3)
                return DDERR_INVALIDPARAMS;
            if (!exclusiveMode)
                return DDERR_NOEXCLUSIVEMODE;
            // The front buffer is counted too: two back buffers make a chain of 3.
            plan.buffers = 1 + static_cast<int>(desc.dwBackBufferCount);
        }
    } else {
        if (!(desc.dwFlags & DDSD_WIDTH) || !(desc.dwFlags & DDSD_HEIGHT) || desc.dwWidth == 0
            || desc.dwHeight == 0)
            return DDERR_INVALIDPARAMS;
        if (desc.dwWidth > maximumSide)
            return DDERR_TOOBIGWIDTH;
        if (desc.dwHeight > maximumSide)
            return DDERR_TOOBIGHEIGHT;
        plan.width = static_cast<int>(desc.dwWidth);
        plan.height = static_cast<int>(desc.dwHeight);
        if (desc.dwFlags & DDSD_PIXELFORMAT) {
            // The format must also agree with the caps: a depth format without DDSCAPS_ZBUFFER
            // fails here, as does a colour format with it.
            if (!Layout::from(desc.ddpfPixelFormat, plan.layout) || plan.layout.zBuffer != zBuffer)
                return DDERR_INVALIDPIXELFORMAT;
        } else if (zBuffer) {
            return DDERR_INVALIDPIXELFORMAT;
        } else {
            int w, h;
            displayFormat(w, h, plan.layout);
        }
        if (texture && (caps & DDSCAPS_MIPMAP)) {
            // The longer side sets the length of a full chain: 64 by 16 halves six times to reach
            // 1, which gives 7 levels.
            int full = 1;
            for (int side = std::max(plan.width, plan.height); side > 1; side >>= 1)
                ++full;
            int wanted = (desc.dwFlags & DDSD_MIPMAPCOUNT) ? static_cast<int>(desc.dwMipMapCount) : full;
            if (wanted < 1 || wanted > full)
                return DDERR_INVALIDPARAMS;
            plan.buffers = wanted;
        }
    }

    // Placement: managed textures live in system memory (their video copies are the 3D layer's
    // business); otherwise video memory while it lasts, unless system memory was asked for.
    size_t bytes = planBytes(plan);
    // This is a first choice; the budget check below may still turn it to system memory.
    bool video = !managed && !(caps & DDSCAPS_SYSTEMMEMORY);
    if (zBuffer) {
        const std::vector<DWORD>& depths
            = video ? displayDriver.halZBufferDepths : displayDriver.softwareZBufferDepths;
        if (std::find(depths.begin(), depths.end(), plan.layout.format.dwZBufferBitDepth) == depths.end())
            return video ? DDERR_NOZBUFFERHW : DDERR_INVALIDPIXELFORMAT;
    }
    if (video) {
        uint64_t used = videoMemoryInUse(indexOfDriver);
        // The plan is weighed as a whole, so a chain is never split between memories. A z-buffer
        // does not fall back, since its depth was checked against the hardware list only.
        if (used + bytes > displayDriver.videoMemory) {
            if (caps & DDSCAPS_VIDEOMEMORY || zBuffer)
                return DDERR_OUTOFVIDEOMEMORY;
            video = false;
        }
    }
    DWORD placement = video ? DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM : DDSCAPS_SYSTEMMEMORY;
    // The caller's memory caps give way to the placement actually chosen, so the surface's caps
    // tell where it ended up.
    DWORD common = (caps & ~(DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM)) | placement;

    std::vector<Surface*> surfaces;
    for (int i = 0; i < plan.buffers; ++i) {
        int w = plan.texture ? std::max(1, plan.width >> i) : plan.width;
        int h = plan.texture ? std::max(1, plan.height >> i) : plan.height;
        auto pixels = PixelBuffer::make(w, h, plan.layout.bytesPerPixel);
        if (!pixels) {
            // Later surfaces hang on the first, so a half-built chain is given up by releasing its
            // front.
            if (!surfaces.empty())
                surfaces.front()->Release();
            return DDERR_OUTOFMEMORY;
        }
        DDSCAPS2 surfaceCaps{common, caps2, 0, 0};
        if (primary && i == 0)
            surfaceCaps.dwCaps |= DDSCAPS_FRONTBUFFER | DDSCAPS_VISIBLE;
        if (primary && i > 0) {
            surfaceCaps.dwCaps &= ~(DDSCAPS_PRIMARYSURFACE | DDSCAPS_FRONTBUFFER);
            // Only the first buffer behind the front is marked as back buffer; further ones carry
            // neither mark.
            if (i == 1)
                surfaceCaps.dwCaps |= DDSCAPS_BACKBUFFER;
        }
        // Only the top level keeps DDSCAPS_COMPLEX.
        if (texture && i > 0)
            surfaceCaps.dwCaps &= ~DDSCAPS_COMPLEX;
        auto* s = new (std::nothrow) Surface(this, surfaceCaps, plan.layout, std::move(pixels), video);
        if (!s) {
            if (!surfaces.empty())
                surfaces.front()->Release();
            return DDERR_OUTOFMEMORY;
        }
        // Each surface is attached to its predecessor, not to the first, which lets Texture::make
        // walk the chain by asking every level for the next.
        if (!surfaces.empty())
            surfaces.back()->attach(s, true);
        surfaces.push_back(s);
    }
    Surface* first = surfaces.front();
    if (desc.dwFlags & DDSD_CKSRCBLT)
        first->setColorKeyValue(desc.ddckCKSrcBlt.dwColorSpaceLowValue);
    // The primary is recorded only once its whole chain exists, so a failed attempt does not block
    // the next one.
    if (primary) {
        first->markPrimary();
        first->setFlipChain(surfaces);
        primarySurface = first;
    }
    made = first;
    return DD_OK;
}

}  // namespace platform::ddraw
