// FullScreen: the display mode, the flip chain with its fallback out of video memory, the gamma
// control, flipping, and the desktop's mode restored at the end.
#include "gfx2d/FullScreen.h"

#include "core/DXErrorName.h"
#include "platform/host.h"
#include "torvik/Report.h"

namespace {
// Sets up exclusive full-screen drawing and shows finished frames. createBuffers sets the mode,
// creates the primary surface, then the gamma control, and finally settles which surface is drawn
// on: the attached back buffer, or the primary itself when single-buffered. Each step leaves its
// outcome in lastResult, and a failure ends the sequence; only the gamma control may fail without
// stopping it. present then flips the chain, if there is one.
constexpr DWORD kFullScreenLevel = DDSCL_ALLOWMODEX | DDSCL_EXCLUSIVE | DDSCL_ALLOWREBOOT | DDSCL_FULLSCREEN;
}

FullScreen::FullScreen(HWND window, int width, int height, int flags)
    : DisplayScreen(window, kFullScreenLevel, width, height, flags)
{
}

FullScreen::~FullScreen()
{
    // The mode is restored in this body, before the base class's destructor runs.
    if (directDraw) {
        directDraw->RestoreDisplayMode();
        // The display needs a moment to settle in the desktop's mode.
        Sleep(200);
    }
}

int FullScreen::createBuffers()
{
    if (lastResult != 0)
        return lastResult;
    windowed = 0;
    // 16 bits per pixel matches the unsigned short pixels the drawing code works on; the refresh
    // rate of 0 leaves the choice to the driver.
    lastResult = directDraw->SetDisplayMode(DWORD(width), DWORD(height), 16, 0, 0);
    if (FAILED(lastResult))
        return lastResult;
    lastResult = createPrimary();
    if (FAILED(lastResult))
        return lastResult;
    createGammaControl();

    if (singleBuffer) {
        // The pointer is moved, not shared: the one surface has a single holder, and a null
        // primary tells present that there is nothing to flip.
        surface = primary;
        primary = nullptr;
    } else {
        DDSCAPS2 backBuffer{DDSCAPS_BACKBUFFER, 0, 0, 0};
        lastResult = primary->GetAttachedSurface(&backBuffer, &surface);
        if (FAILED(lastResult)) {
            surface = nullptr;
            return lastResult;
        }
        ReportInfo("Got Attached Back Buffer.", 1);
    }
    return adoptDrawingSurface();
}

HRESULT FullScreen::createPrimary()
{
    DDSURFACEDESC2 desc{};
    desc.dwSize = DDSURFACEDESC2_SIZE;
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_3DDEVICE;
    // A flip chain needs the three flags together with the count; one back buffer plus the front
    // makes two surfaces.
    if (!singleBuffer) {
        desc.dwFlags |= DDSD_BACKBUFFERCOUNT;
        desc.dwBackBufferCount = 1;
        desc.ddsCaps.dwCaps |= DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    }
    if (systemMemory) {
        desc.ddsCaps.dwCaps |= DDSCAPS_SYSTEMMEMORY;
        ReportInfo("Attempting to create primary buffer in system memory.", 2);
    } else {
        desc.ddsCaps.dwCaps |= DDSCAPS_VIDEOMEMORY;
        ReportInfo("Attempting to create primary buffer in video memory.", 2);
    }

    HRESULT result = directDraw->CreateSurface(&desc, &primary, nullptr);
    if (FAILED(result)) {
        ReportWarning(0, "Failed to create primary surface, attempting to create in system memory.", 1);
        // With the video memory flag gone the second attempt no longer insists on that memory; the
        // other flags, including those of the flip chain, stay as they were.
        desc.ddsCaps.dwCaps &= ~DDSCAPS_VIDEOMEMORY;
        result = directDraw->CreateSurface(&desc, &primary, nullptr);
    }
    if (FAILED(result)) {
        primary = nullptr;
        return result;
    }
    ReportInfo("Created Front Buffer.", 1);
    return result;
}

void FullScreen::createGammaControl()
{
    // Without the capability gamma is left untouched and nothing is reported, since this is not an
    // error.
    if (!(caps.dwCaps2 & DDCAPS2_PRIMARYGAMMA))
        return;
    HRESULT result = primary->QueryInterface(IID_IDirectDrawGammaControl, reinterpret_cast<void**>(&gamma));
    if (FAILED(result)) {
        gamma = nullptr;
        ReportWarning(result, "Failed to create Gamma control.", 1);
        ReportWarning(result, getDXErrorName(result), 1);
        return;
    }
    ReportInfo("Created Gamma Control.", 1);
}

int FullScreen::present()
{
    // No primary but a surface means single buffering, where drawing is already visible, so the
    // answer is 0. With neither, the earlier error is returned, or TORVIK_NO_SURFACE if none was
    // recorded.
    if (!primary)
        return surface ? 0 : (lastResult != 0 ? lastResult : TORVIK_NO_SURFACE);
    if (lastResult != 0)
        return lastResult;
    // Flip is called without a wait flag and returns at once while an earlier flip or blit is
    // pending, so the loop repeats it until the answer is something else.
    for (;;) {
        HRESULT result = primary->Flip(nullptr, 0);
        // A lost chain is restored and this frame dropped; the next present shows the next one.
        if (result == DDERR_SURFACELOST)
            return primary->Restore();
        if (result != DDERR_WASSTILLDRAWING)
            return result;
    }
}
