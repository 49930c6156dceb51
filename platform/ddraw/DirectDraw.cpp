// The DirectDraw object: interface lookup, cooperative level, display modes, capabilities,
// video memory, clippers and restoring. Surface creation is in CreateSurface.cpp.
#include "ddraw/DirectDraw.h"

#include "backend/Backend.h"
#include "ddraw/Clipper.h"
#include "ddraw/Machine.h"
#include "ddraw/PixelBuffer.h"
#include "ddraw/Surface.h"
#include "host/Fault.h"
#include "host/System.h"
#include "platform/host.h"

#include <algorithm>
#include <cstring>

namespace platform::ddraw {

namespace {

// The one refresh rate this object reports and accepts: SetDisplayMode takes 0 or this value and
// refuses others.
constexpr DWORD refreshRate = 60;

// Turns a list of z-buffer depths into the DDBD_ bit mask of the capability fields. Depths 16 and
// 24 give 0x400 | 0x200 = 0x600; a depth outside the four listed adds nothing.
DWORD depthBits(const std::vector<DWORD>& depths)
{
    DWORD bits = 0;
    for (DWORD d : depths)
        bits |= d == 8 ? 0x800 : d == 16 ? 0x400 : d == 24 ? 0x200 : d == 32 ? 0x100 : 0;
    return bits;
}

// Fills a whole mode description for both EnumDisplayModes and GetDisplayMode. The old content,
// dwSize included, is wiped, so a caller that needs its own dwSize must save it first.
void modeDesc(DDSURFACEDESC2& desc, int width, int height, const Layout& layout, DWORD refresh)
{
    std::memset(&desc, 0, sizeof desc);
    desc.dwSize = DDSURFACEDESC2_SIZE;
    desc.dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT | DDSD_REFRESHRATE;
    desc.dwWidth = static_cast<DWORD>(width);
    desc.dwHeight = static_cast<DWORD>(height);
    // The pitch starts from the bytes of one row, 640 * 2 = 1280 for a 640-wide 16-bit mode,
    // before paddedPitch pads it.
    desc.lPitch = paddedPitch(width * layout.bytesPerPixel);
    desc.dwRefreshRate = refresh;
    desc.ddpfPixelFormat = layout.format;
}

// Every resolution the backend offers, and the desktop's own, each once.
std::vector<Resolution> offeredResolutions()
{
    std::vector<Resolution> list = display().resolutions();
    Desktop desktop = backend().desktop();
    Resolution own{desktop.width, desktop.height};
    // The desktop's size is added only if the backend did not list it, so an enumeration does not
    // report it twice.
    if (std::find(list.begin(), list.end(), own) == list.end())
        list.push_back(own);
    return list;
}

// 16 bits is offered on every desktop, and a 24- or 32-bit desktop adds its own depth. A 32-bit
// desktop therefore gives 16 and 32, but not 24. SetDisplayMode checks against the same list, so
// what is enumerated is what can be set.
std::vector<int> offeredDepths()
{
    int desktop = backend().desktop().bitsPerPixel;
    std::vector<int> depths{16};
    if (desktop == 24 || desktop == 32)
        depths.push_back(desktop);
    return depths;
}

}  // namespace

Layout layoutForDepth(int bitsPerPixel, bool modes555)
{
    if (bitsPerPixel == 16)
        return modes555 ? Layout::rgb555() : Layout::rgb565();
    // Depths other than 16 and 24 end up with this 32-bit layout.
    Layout layout = Layout::xrgb8888();
    if (bitsPerPixel == 24) {
        // The 24-bit layout keeps the colour masks of the 32-bit one. Only the bit count changes,
        // and Layout::from rebuilds the layout from that format.
        DDPIXELFORMAT f = layout.format;
        f.dwRGBBitCount = 24;
        Layout::from(f, layout);
    }
    return layout;
}

DirectDraw::DirectDraw(int driverIndex, const DisplayDriver& driver)
    : indexOfDriver(driverIndex)
    , displayDriver(driver)
{
}

DirectDraw::~DirectDraw()
{
    // A mode still set when the last reference goes is undone here, while focusWindow is still
    // known.
    if (modeSet)
        display().restoreMode(focusWindow);
    // Held to the end, because both the exclusive owner and the list of live surfaces are shared
    // by all DirectDraw objects.
    std::lock_guard<std::mutex> guard(machineLock());
    // Without this the owner would point at a dead object, and other objects would keep getting
    // DDERR_EXCLUSIVEMODEALREADYSET.
    if (exclusiveOwner() == this)
        exclusiveOwner() = nullptr;
    // The platform releases a DirectDraw object's surfaces with it.
    for (Surface* s : liveSurfaces())
        if (s->owner() == this)
            s->orphan();
}

// The table is static, so the returned span stays valid after the call.
std::span<const DirectDraw::Interface> DirectDraw::interfaces()
{
    static const Interface table[] = {
        answer<IDirectDraw>(IID_IDirectDraw),
        answer<IDirectDraw2>(IID_IDirectDraw2),
        answer<IDirectDraw4>(IID_IDirectDraw4),
    };
    return table;
}

// Asks the registered providers for an interface the object does not implement itself. They expect
// the IDirectDraw4 face of the object, hence the cast.
HRESULT DirectDraw::queryOther(REFIID riid, void** object)
{
    if (InterfaceProvider provider = directDrawProvider(riid))
        return provider(static_cast<IDirectDraw4*>(this), object);
    return E_NOINTERFACE;
}

void DirectDraw::displayFormat(int& width, int& height, Layout& layout) const
{
    // A set mode counts only while this object is in exclusive mode; otherwise the desktop is
    // described, read anew on each call. A desktop that is neither 16- nor 24-bit is reported with
    // the 32-bit layout.
    if (exclusiveMode && modeSet) {
        width = mode.width;
        height = mode.height;
        layout = layoutForDepth(mode.bitsPerPixel, displayDriver.modes555);
        return;
    }
    Desktop desktop = backend().desktop();
    width = desktop.width;
    height = desktop.height;
    // A 16-bit desktop is 5-6-5 whatever the driver's full-screen modes are.
    layout = layoutForDepth(desktop.bitsPerPixel == 16 ? 16 : 32, false);
    if (desktop.bitsPerPixel == 24)
        layout = layoutForDepth(24, false);
}

// Forgets the primary surface only if it is the one named, so an older surface going away does not
// clear a newer primary.
void DirectDraw::primaryGone(Surface* primary)
{
    if (primarySurface == primary)
        primarySurface = nullptr;
}

// All checks come before any change to the object, so a refused call leaves the previous level,
// window and mode in force.
HRESULT DirectDraw::SetCooperativeLevel(HWND window, DWORD flags)
{
    if (HRESULT injected = fault::take("IDirectDraw4::SetCooperativeLevel"))
        return injected;
    bool normal = flags & DDSCL_NORMAL, exclusive = flags & DDSCL_EXCLUSIVE, full = flags & DDSCL_FULLSCREEN;
    // Exactly one of normal and exclusive must be given, and exclusive and full-screen only
    // together. Normal with full-screen fails, as does exclusive alone.
    if (normal == exclusive || exclusive != full)
        return DDERR_INVALIDPARAMS;
    if (window && !IsWindow(window))
        return DDERR_INVALIDPARAMS;
    // Only exclusive mode needs a window; a normal level may come with a null one.
    if (exclusive && !window)
        return DDERR_NOHWND;
    {
        // Testing and claiming ownership happen under one lock, so two objects cannot both become
        // the exclusive owner. Going back to normal gives up ownership only if this object holds
        // it.
        std::lock_guard<std::mutex> guard(machineLock());
        DirectDraw*& owner = exclusiveOwner();
        if (exclusive && owner && owner != this)
            return DDERR_EXCLUSIVEMODEALREADYSET;
        if (exclusive)
            owner = this;
        else if (owner == this)
            owner = nullptr;
    }
    // Leaving exclusive mode also gives up the display mode. This comes before focusWindow is
    // replaced, because the restore must name the window the mode was set with.
    if (!exclusive && modeSet)
        RestoreDisplayMode();
    focusWindow = window;
    cooperativeLevel = flags;
    exclusiveMode = exclusive;
    return DD_OK;
}

HRESULT DirectDraw::CreateClipper(DWORD flags, IDirectDrawClipper** clipper, IUnknown* outer)
{
    if (HRESULT injected = fault::take("IDirectDraw4::CreateClipper"))
        return injected;
    if (!clipper || flags != 0 || outer)
        return DDERR_INVALIDPARAMS;
    *clipper = new (std::nothrow) Clipper;
    return *clipper ? DD_OK : DDERR_OUTOFMEMORY;
}

// Calls back once for each resolution and depth that passes the template. Three resolutions on a
// 32-bit desktop give six calls without a template.
HRESULT DirectDraw::EnumDisplayModes(
    DWORD flags, LPDDSURFACEDESC2 templ, LPVOID context, LPDDENUMMODESCALLBACK2 callback)
{
    if (HRESULT injected = fault::take("IDirectDraw4::EnumDisplayModes"))
        return injected;
    if (!callback || (templ && !validDesc2Size(templ->dwSize)))
        return DDERR_INVALIDPARAMS;
    for (const Resolution& r : offeredResolutions()) {
        for (int depth : offeredDepths()) {
            // Only the fields flagged in the template filter the modes, and of the pixel format
            // only the bit count is compared.
            if (templ) {
                if ((templ->dwFlags & DDSD_WIDTH) && templ->dwWidth != static_cast<DWORD>(r.width))
                    continue;
                if ((templ->dwFlags & DDSD_HEIGHT) && templ->dwHeight != static_cast<DWORD>(r.height))
                    continue;
                if ((templ->dwFlags & DDSD_PIXELFORMAT)
                    && templ->ddpfPixelFormat.dwRGBBitCount != static_cast<DWORD>(depth))
                    continue;
            }
            // Built afresh for each call, so changes the callback makes do not reach the next
            // mode. The refresh rate is 0 unless the caller asked for rates.
            DDSURFACEDESC2 desc;
            modeDesc(desc, r.width, r.height, layoutForDepth(depth, displayDriver.modes555 && depth == 16),
                (flags & DDEDM_REFRESHRATES) ? refreshRate : 0);
            // Stopping early is the caller's choice and still counts as success.
            if (callback(&desc, context) == DDENUMRET_CANCEL)
                return DD_OK;
        }
    }
    return DD_OK;
}

// Flips the chain onward until its first front buffer is in front again. With three buffers and
// flips at 4, 4 % 3 = 1, so 3 - 1 = 2 more flips are made; with flips at 3 the outer remainder
// turns 3 into 0.
HRESULT DirectDraw::FlipToGDISurface()
{
    if (HRESULT injected = fault::take("IDirectDraw4::FlipToGDISurface"))
        return injected;
    // A chain of fewer than two buffers has nothing to turn back.
    if (!primarySurface || primarySurface->flipChain.size() < 2)
        return DD_OK;
    // The buffer that was in front when the chain was made is the one the desktop shows.
    size_t steps
        = (primarySurface->flipChain.size() - primarySurface->flips % primarySurface->flipChain.size())
        % primarySurface->flipChain.size();
    for (size_t i = 0; i < steps; ++i)
        if (HRESULT result = primarySurface->Flip(nullptr, DDFLIP_WAIT); result != DD_OK)
            return result;
    // The chain is back in its starting order, so counting begins again from zero.
    primarySurface->flips = 0;
    return DD_OK;
}

HRESULT DirectDraw::GetCaps(LPDDCAPS driverCaps, LPDDCAPS emulationCaps)
{
    if (HRESULT injected = fault::take("IDirectDraw4::GetCaps"))
        return injected;
    // Either structure may be left out, but not both. Both sizes are checked before anything is
    // written, so a refused call changes neither.
    if ((!driverCaps && !emulationCaps) || (driverCaps && driverCaps->dwSize != sizeof(DDCAPS))
        || (emulationCaps && emulationCaps->dwSize != sizeof(DDCAPS)))
        return DDERR_INVALIDPARAMS;
    // Shared by both answers; each adds the z-buffer bit if it has depths to offer.
    DWORD surfaceCaps = DDSCAPS_BACKBUFFER | DDSCAPS_COMPLEX | DDSCAPS_FLIP | DDSCAPS_FRONTBUFFER
        | DDSCAPS_OFFSCREENPLAIN | DDSCAPS_PRIMARYSURFACE | DDSCAPS_SYSTEMMEMORY | DDSCAPS_TEXTURE
        | DDSCAPS_3DDEVICE | DDSCAPS_VIDEOMEMORY | DDSCAPS_MIPMAP | DDSCAPS_LOCALVIDMEM;
    if (driverCaps) {
        DDCAPS& c = *driverCaps;
        std::memset(&c, 0, sizeof c);
        c.dwSize = sizeof(DDCAPS);
        c.dwCaps = DDCAPS_BLT | DDCAPS_BLTCOLORFILL | DDCAPS_COLORKEY | DDCAPS_GDI | DDCAPS_CANBLTSYSMEM
            | (displayDriver.has3D ? DDCAPS_3D : 0) | (displayDriver.stretch ? DDCAPS_BLTSTRETCH : 0);
        c.dwCaps2 = DDCAPS2_WIDESURFACES | DDCAPS2_CANRENDERWINDOWED
            | (displayDriver.gamma ? DDCAPS2_PRIMARYGAMMA : 0);
        c.dwCKeyCaps = DDCKEYCAPS_SRCBLT;
        c.dwFXCaps = (displayDriver.mirror ? DDFXCAPS_BLTMIRRORLEFTRIGHT | DDFXCAPS_BLTMIRRORUPDOWN : 0)
            | (displayDriver.rotation ? DDFXCAPS_BLTROTATION | DDFXCAPS_BLTROTATION90 : 0)
            | (displayDriver.stretch ? DDFXCAPS_BLTARITHSTRETCHY | DDFXCAPS_BLTSTRETCHX | DDFXCAPS_BLTSTRETCHY
                        | DDFXCAPS_BLTSHRINKX | DDFXCAPS_BLTSHRINKY
                                     : 0);
        c.dwZBufferBitDepths = depthBits(displayDriver.halZBufferDepths);
        c.dwVidMemTotal = displayDriver.videoMemory;
        uint64_t used = videoMemoryInUse(indexOfDriver);
        // Clamped at zero, since the unsigned subtraction would wrap to a huge value if surfaces
        // use more than the driver's total.
        c.dwVidMemFree
            = used >= displayDriver.videoMemory ? 0 : static_cast<DWORD>(displayDriver.videoMemory - used);
        c.ddsCaps.dwCaps = surfaceCaps | (displayDriver.halZBufferDepths.empty() ? 0 : DDSCAPS_ZBUFFER);
        c.ddsOldCaps.dwCaps = c.ddsCaps.dwCaps;
    }
    if (emulationCaps) {
        DDCAPS& c = *emulationCaps;
        std::memset(&c, 0, sizeof c);
        c.dwSize = sizeof(DDCAPS);
        c.dwCaps = DDCAPS_BLT | DDCAPS_BLTCOLORFILL | DDCAPS_COLORKEY | DDCAPS_GDI | DDCAPS_CANBLTSYSMEM;
        c.dwCaps2 = DDCAPS2_WIDESURFACES | DDCAPS2_CANRENDERWINDOWED;
        c.dwCKeyCaps = DDCKEYCAPS_SRCBLT;
        c.dwZBufferBitDepths = depthBits(displayDriver.softwareZBufferDepths);
        // Emulated surfaces live in system memory, so the video memory bits are taken out. The
        // memory totals stay at the zero set above.
        c.ddsCaps.dwCaps = (surfaceCaps & ~(DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM))
            | (displayDriver.softwareZBufferDepths.empty() ? 0 : DDSCAPS_ZBUFFER);
        c.ddsOldCaps.dwCaps = c.ddsCaps.dwCaps;
    }
    return DD_OK;
}

HRESULT DirectDraw::GetDisplayMode(LPDDSURFACEDESC2 desc)
{
    if (!desc || !validDesc2Size(desc->dwSize))
        return DDERR_INVALIDPARAMS;
    int width, height;
    Layout layout;
    displayFormat(width, height, layout);
    // modeDesc overwrites dwSize, so the caller's value is kept and put back.
    DWORD size = desc->dwSize;
    modeDesc(*desc, width, height, layout, refreshRate);
    desc->dwSize = size;
    return DD_OK;
}

// Succeeds without doing anything if no mode is set. Clearing modeSet keeps the destructor from
// restoring a second time.
HRESULT DirectDraw::RestoreDisplayMode()
{
    if (HRESULT injected = fault::take("IDirectDraw4::RestoreDisplayMode"))
        return injected;
    if (modeSet) {
        display().restoreMode(focusWindow);
        modeSet = false;
    }
    return DD_OK;
}

HRESULT DirectDraw::SetDisplayMode(DWORD width, DWORD height, DWORD bitsPerPixel, DWORD refresh, DWORD)
{
    if (HRESULT injected = fault::take("IDirectDraw4::SetDisplayMode"))
        return injected;
    // Zero means that no cooperative level has been set yet, which has its own error, distinct
    // from a level that is not exclusive.
    if (!cooperativeLevel)
        return DDERR_NOCOOPERATIVELEVELSET;
    if (!exclusiveMode)
        return DDERR_NOEXCLUSIVEMODE;
    std::vector<int> depths = offeredDepths();
    std::vector<Resolution> resolutions = offeredResolutions();
    Resolution wanted{static_cast<int>(width), static_cast<int>(height)};
    // Depth, resolution and refresh must all be on offer. A refresh of 0 leaves the choice open,
    // so 0 and 60 pass and 75 is refused.
    if (std::find(depths.begin(), depths.end(), static_cast<int>(bitsPerPixel)) == depths.end()
        || std::find(resolutions.begin(), resolutions.end(), wanted) == resolutions.end()
        || (refresh != 0 && refresh != refreshRate))
        return DDERR_INVALIDMODE;
    display().setMode(focusWindow, wanted.width, wanted.height, static_cast<int>(bitsPerPixel));
    // Recorded for displayFormat, which reports this mode instead of the desktop from now on.
    mode = DisplayMode{wanted.width, wanted.height, static_cast<int>(bitsPerPixel), true};
    modeSet = true;
    return DD_OK;
}

HRESULT DirectDraw::GetAvailableVidMem(LPDDSCAPS2 caps, DWORD* total, DWORD* free)
{
    if (HRESULT injected = fault::take("IDirectDraw4::GetAvailableVidMem"))
        return injected;
    if (!caps)
        return DDERR_INVALIDPARAMS;
    // Both results default to the local memory case, which subtracts the memory in use on this
    // driver by all its DirectDraw objects, not just this one.
    DWORD all = displayDriver.videoMemory, left = 0;
    // There is no AGP memory on this machine.
    if (caps->dwCaps & DDSCAPS_NONLOCALVIDMEM) {
        all = 0;
    } else {
        uint64_t used = videoMemoryInUse(indexOfDriver);
        left = used >= all ? 0 : static_cast<DWORD>(all - used);
    }
    // Each output is optional.
    if (total)
        *total = all;
    if (free)
        *free = left;
    return DD_OK;
}

// Clears the lost mark on the surfaces this object owns; their pixels are not redrawn or reloaded
// here.
HRESULT DirectDraw::RestoreAllSurfaces()
{
    if (HRESULT injected = fault::take("IDirectDraw4::RestoreAllSurfaces"))
        return injected;
    std::vector<Surface*> mine;
    {
        std::lock_guard<std::mutex> guard(machineLock());
        for (Surface* s : liveSurfaces())
            if (s->owner() == this)
                mine.push_back(s);
    }
    for (Surface* s : mine)
        s->lost = false;
    return DD_OK;
}

}  // namespace platform::ddraw
