// WindowScreen: the desktop's primary surface with the window's clipper, the 16-bit back
// buffer (5-5-5 when the desktop is deeper), and copying a frame into the window.
#include "gfx2d/WindowScreen.h"

#include "core/DXErrorName.h"
#include "platform/host.h"
#include "torvik/Report.h"

WindowScreen::WindowScreen(HWND window, int width, int height, int flags)
    : DisplayScreen(window, DDSCL_NORMAL, width, height, flags)
{
    // The base constructor leaves its outcome in lastResult; after a failure there may be no
    // directDraw to call.
    if (!window || lastResult != 0)
        return;
    lastResult = directDraw->CreateClipper(0, &clipper, nullptr);
    if (FAILED(lastResult)) {
        clipper = nullptr;
        return;
    }
    ReportInfo("Created Clipper", 1);
}

// The order matters: the clipper is attached to the primary, and the back buffer's layout depends
// on the displayDepth that createPrimary reads. A failed step stays in lastResult, so present
// returns it instead of drawing.
int WindowScreen::createBuffers()
{
    windowed = 1;
    windowedBackBuffer = 1;
    if (lastResult != 0)
        return lastResult;
    lastResult = createPrimary();
    if (FAILED(lastResult))
        return lastResult;
    lastResult = attachClipper();
    if (FAILED(lastResult))
        return lastResult;
    lastResult = createBackBuffer();
    if (FAILED(lastResult))
        return lastResult;
    return adoptDrawingSurface();
}

HRESULT WindowScreen::createPrimary()
{
    DDSURFACEDESC2 desc{};
    desc.dwSize = DDSURFACEDESC2_SIZE;
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | (systemMemory ? DDSCAPS_SYSTEMMEMORY : 0);
    HRESULT result = directDraw->CreateSurface(&desc, &primary, nullptr);
    if (FAILED(result)) {
        primary = nullptr;
        return result;
    }
    ReportInfo("Created Front Buffer.", 1);

    DDPIXELFORMAT desktop{};
    desktop.dwSize = sizeof(DDPIXELFORMAT);
    // The depth found here decides two things later: whether createBackBuffer names a pixel
    // format, and whether present goes by Blt or by GDI.
    result = primary->GetPixelFormat(&desktop);
    if (FAILED(result))
        return result;
    displayDepth = static_cast<int>(desktop.dwRGBBitCount);
    return DD_OK;
}

HRESULT WindowScreen::attachClipper()
{
    // A missing clipper is only warned about, and the screen is still built.
    if (!clipper) {
        ReportWarning(0, "Clipper not defined for window.", 1);
        return DD_OK;
    }
    clipper->SetHWnd(0, window);
    HRESULT result = primary->SetClipper(clipper);
    if (FAILED(result))
        return result;
    // The primary holds the clipper from here on.
    clipper->Release();
    clipper = nullptr;
    return DD_OK;
}

HRESULT WindowScreen::createBackBuffer()
{
    // On a 16-bit desktop no pixel format is given, so DirectDraw uses the display's own and
    // presentByBlt has nothing to convert.
    DDSURFACEDESC2 desc{};
    desc.dwSize = DDSURFACEDESC2_SIZE;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.ddsCaps.dwCaps
        = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | (systemMemory ? DDSCAPS_SYSTEMMEMORY : 0);
    desc.dwWidth = DWORD(width);
    desc.dwHeight = DWORD(height);
    // Drawing is always 16 bits: on a deeper desktop the back buffer gets a layout of its own.
    if (displayDepth != 16) {
        desc.dwFlags |= DDSD_PIXELFORMAT;
        desc.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
        desc.ddpfPixelFormat.dwFlags = DDPF_RGB;
        desc.ddpfPixelFormat.dwRGBBitCount = 16;
        // Five bits each: red in bits 10 to 14, green in 5 to 9, blue in 0 to 4, with the top bit
        // unused.
        desc.ddpfPixelFormat.dwRBitMask = 0x7C00;
        desc.ddpfPixelFormat.dwGBitMask = 0x03E0;
        desc.ddpfPixelFormat.dwBBitMask = 0x001F;
    }
    HRESULT result = directDraw->CreateSurface(&desc, &surface, nullptr);
    if (FAILED(result)) {
        surface = nullptr;
        ReportError(result, getDXErrorName(result));
        return result;
    }
    ReportInfo("Created Back Buffer.", 1);
    return DD_OK;
}

int WindowScreen::present()
{
    if (lastResult != 0)
        return lastResult;
    if (!primary || !surface)
        return TORVIK_NO_SURFACE;
    // GetClientRect answers relative to the window, while the primary covers the desktop, so the
    // rectangle is moved by the client area's screen position. A 640 by 480 area at (100, 50)
    // becomes 100, 50, 740, 530.
    RECT target{};
    POINT origin{0, 0};
    if (!GetClientRect(window, &target) || !ClientToScreen(window, &origin))
        return DDERR_NOHWND;
    target.left += origin.x;
    target.right += origin.x;
    target.top += origin.y;
    target.bottom += origin.y;
    // A minimised window has no client area to show the frame in.
    if (target.right <= target.left || target.bottom <= target.top)
        return 0;
    return displayDepth == 16 ? presentByBlt(target) : presentByGdi(target);
}

// With no source rectangle the whole back buffer is stretched to the target, so a client area of
// another size scales the picture. presentByGdi copies width by height pixels unscaled.
HRESULT WindowScreen::presentByBlt(RECT& target)
{
    HRESULT result = primary->Blt(&target, surface, nullptr, DDBLT_WAIT, nullptr);
    // A lost primary is restored and the copy tried once more; whatever the second try gives is
    // returned.
    if (result == DDERR_SURFACELOST) {
        primary->Restore();
        result = primary->Blt(&target, surface, nullptr, DDBLT_WAIT, nullptr);
    }
    return result;
}

HRESULT WindowScreen::presentByGdi(const RECT& target)
{
    HDC back = nullptr, front = nullptr;
    HRESULT result = surface->GetDC(&back);
    if (FAILED(result))
        return result;
    // Each device context obtained must be given back on every path, since a surface stays locked
    // while its context is out. That is why a refusal here releases the back buffer's first.
    result = primary->GetDC(&front);
    if (FAILED(result)) {
        surface->ReleaseDC(back);
        return result;
    }
    BOOL copied = BitBlt(front, target.left, target.top, width, height, back, 0, 0, SRCCOPY);
    primary->ReleaseDC(front);
    surface->ReleaseDC(back);
    return copied ? DD_OK : DDERR_GENERIC;
}
