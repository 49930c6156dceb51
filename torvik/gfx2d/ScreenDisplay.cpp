// DisplayScreen: opening DirectDraw (the device, the capabilities, the 16-bit modes and the
// cooperative level), operations 1-11 of Screen, and the release of everything it holds.
#include "gfx2d/ScreenDisplay.h"

#include "console/ConsoleImpl.h"
#include "gfx2d/Display.h"
#include "gfx2d/ScreenFont.h"
#include "torvik/Report.h"

#include <algorithm>
#include <cmath>

// Opens DirectDraw in the constructor, keeps the resulting objects for the screen's operations and
// gives them back in the destructor. A failure while opening leaves the object constructed but
// partly filled, with the result in lastResult, so the operations and releaseAll test their
// pointers before use. Bit 0 of the flags goes to the Bitmap and bit 1 becomes singleBuffer. The
// drawing surface does not exist yet after opening; its format is read later by
// adoptDrawingSurface.
DisplayScreen::DisplayScreen(HWND w, DWORD cooperativeLevel, int width, int height, int flags)
    : Bitmap(width, height, flags & 1)
    , window(w)
    , singleBuffer((flags >> 1) & 1)
{
    caps.dwSize = sizeof(DDCAPS);
    lastResult = open(cooperativeLevel);
}

HRESULT DisplayScreen::open(DWORD cooperativeLevel)
{
    GUID device{};
    bool chosen = false;
    // Only a full-screen level picks a device; otherwise chosen stays false and the default device
    // is created.
    if (cooperativeLevel & DDSCL_FULLSCREEN) {
        HRESULT result = chooseDisplayDevice(device, chosen);
        if (FAILED(result))
            return result;
    }

    ReportInfo("Creating DirectDraw object.", 4);
    IDirectDraw* first = nullptr;
    HRESULT result = DirectDrawCreate(chosen ? &device : nullptr, &first, nullptr);
    // A picked device that cannot be created falls back to the default one.
    if (FAILED(result))
        result = DirectDrawCreate(nullptr, &first, nullptr);
    if (FAILED(result))
        return result;

    ReportInfo("Getting DirectDraw4 object.", 4);
    result = first->QueryInterface(IID_IDirectDraw4, reinterpret_cast<void**>(&directDraw));
    // directDraw has its own reference by now, so the older interface is dropped on success and
    // failure alike.
    first->Release();
    if (FAILED(result)) {
        directDraw = nullptr;
        return result;
    }

    result = directDraw->GetCaps(&caps, nullptr);
    // From here on a failure leaves directDraw set; releaseAll gives it back when the screen is
    // destroyed.
    if (FAILED(result))
        return result;
    result = collectModes16(directDraw, modes);
    if (FAILED(result))
        return result;

    ReportInfo("Setting Cooperative levels.", 4);
    result = directDraw->SetCooperativeLevel(window, cooperativeLevel);
    if (FAILED(result))
        return result;

    // Only the size is filled in here, since there is no surface to ask yet.
    surfacePixelFormat = DDPIXELFORMAT{};
    surfacePixelFormat.dwSize = sizeof(DDPIXELFORMAT);
    return DD_OK;
}

DisplayScreen::~DisplayScreen()
{
    // The device context and the lock both belong to the surface, so they are ended before
    // releaseAll lets the surface go.
    if (dc)
        endGDI();
    if (locked)
        unlock();
    // Nothing may reach a screen that is going: neither the drawing code nor the console.
    if (displayScreen() == this)
        setDisplayScreen(nullptr, nullptr);
    screenDestroyed(this);
    releaseAll();
}

void DisplayScreen::releaseAll()
{
    ReportInfo("Releasing Gamma.", 4);
    // The held flag must be cleared first, because a held font refuses release.
    if (font) {
        setFontHeldByScreen(font, 0);
        releaseScreenFont(font);
        font = nullptr;
    }
    if (gamma) {
        gamma->Release();
        gamma = nullptr;
    }
    if (clipper) {
        clipper->Release();
        clipper = nullptr;
    }
    // At most one of the three surface blocks runs, since each sets the pointer to null. This test
    // reads primary, so the front buffer has to be released after them.
    if (!primary && surface) {
        ReportInfo("Releasing single buffer surface.", 4);
        surface->Release();
        surface = nullptr;
    }
    if (windowedBackBuffer && surface) {
        ReportInfo("Releasing windowed back buffer.", 4);
        surface->Release();
        surface = nullptr;
    }
    // A full screen's back buffer is part of the primary's flip chain: only its reference goes.
    if (surface) {
        surface->Release();
        surface = nullptr;
    }
    ReportInfo("Releasing Primary buffer.", 4);
    if (primary) {
        primary->Release();
        primary = nullptr;
    }
    ReportInfo("Releasing DirectDraw.", 4);
    if (directDraw) {
        directDraw->Release();
        directDraw = nullptr;
    }
    ReportInfo("Screen Done.", 4);
    modes.clear();
}

// Needs an existing surface. The structure's size must be set before DirectDraw fills it, and the
// pixel format is initialised only if that succeeds.
int DisplayScreen::adoptDrawingSurface()
{
    surfacePixelFormat = DDPIXELFORMAT{};
    surfacePixelFormat.dwSize = sizeof(DDPIXELFORMAT);
    lastResult = surface->GetPixelFormat(&surfacePixelFormat);
    if (FAILED(lastResult))
        return lastResult;
    initPixelFormat();
    return lastResult;
}

int DisplayScreen::present() { return 0; }

int DisplayScreen::isModeAvailable(int w, int h)
{
    // The list holds only 16-bit modes and is empty if opening failed before it was collected,
    // which makes the answer 0.
    return std::any_of(
               modes.begin(), modes.end(), [&](const ScreenMode& m) { return m.width == w && m.height == h; })
        ? 1
        : 0;
}

int DisplayScreen::getFreeVideoMemory()
{
    if (!directDraw)
        return DDERR_NOTINITIALIZED;
    DDSCAPS2 offScreen{DDSCAPS_OFFSCREENPLAIN, 0, 0, 0};
    DWORD total = 0, free = 0;
    HRESULT result = directDraw->GetAvailableVidMem(&offScreen, &total, &free);
    if (FAILED(result))
        return result;
    // Failures are negative results, so a large amount must not turn negative in the int: 3 GB,
    // 0xC0000000, is answered as 0x7FFFFFFF.
    return static_cast<int>(std::min<DWORD>(free, 0x7FFFFFFF));
}

int DisplayScreen::getFormatCode() { return formatCode; }

int DisplayScreen::getGammaRamp(DDGAMMARAMP* ramp)
{
    // A missing gamma control and a failed call give the same answer.
    if (!gamma || FAILED(gamma->GetGammaRamp(0, ramp)))
        return TORVIK_NO_GAMMA;
    return 0;
}

int DisplayScreen::setGammaRamp(DDGAMMARAMP* ramp)
{
    if (!gamma || FAILED(gamma->SetGammaRamp(0, ramp)))
        return TORVIK_NO_GAMMA;
    return 0;
}

namespace {

// A factor above 1 would run past the top of a 16-bit entry and wrap round to dark values; the
// entry stops at full brightness instead.
WORD gammaEntry(int i, float factor)
{
    // The factor 257 stretches 0 to 255 over the whole 16-bit range: 255 * 257 = 65535. With a
    // factor of 2, entry 200 would reach 102800 and is held at 65535.
    double value = std::trunc(static_cast<double>(i) * 257.0 * static_cast<double>(factor));
    return static_cast<WORD>(std::clamp(value, 0.0, 65535.0));
}

}  // namespace

int DisplayScreen::setGamma(float red, float green, float blue)
{
    if (!gamma)
        return TORVIK_NO_GAMMA;
    for (int i = 0; i < 256; ++i) {
        gammaRamp.red[i] = gammaEntry(i, red);
        gammaRamp.green[i] = gammaEntry(i, green);
        gammaRamp.blue[i] = gammaEntry(i, blue);
    }
    // The table stays in gammaRamp, whereas a ramp passed directly to setGammaRamp is not copied
    // there.
    return setGammaRamp(&gammaRamp);
}

// No reference is added for the caller, and the pointer is null while there is no front buffer.
IDirectDrawSurface4* DisplayScreen::getPrimarySurface() { return primary; }

int DisplayScreen::restoreAllSurfaces()
{
    // The platform's result is not passed on; the answer is 0 even without a DirectDraw object.
    if (directDraw)
        directDraw->RestoreAllSurfaces();
    return 0;
}

int DisplayScreen::flipToGDISurface()
{
    if (directDraw)
        directDraw->FlipToGDISurface();
    return 0;
}

int DisplayScreen::setFont(Font* newFont)
{
    // Setting the current font again must not release it from under the screen.
    if (newFont == font)
        return 0;
    // The old font is unmarked before its release, as in releaseAll. Passing null just drops it,
    // and the next getFont makes the default font.
    if (font) {
        setFontHeldByScreen(font, 0);
        releaseScreenFont(font);
    }
    font = newFont;
    if (font)
        setFontHeldByScreen(font, 1);
    return 0;
}

Font* DisplayScreen::getFont()
{
    // The default font is made on first request and arrives already marked as held. If it could
    // not be made, font stays null and the next call tries again.
    if (!font)
        font = makeDefaultScreenFont();
    return font;
}
