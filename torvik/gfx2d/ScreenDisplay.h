// DisplayScreen: what both kinds of screen share. It is a Bitmap whose surface is the drawing
// surface, and owns the DirectDraw object, the front buffer, the gamma control, the driver's
// capabilities, the drawing surface's format and the 16-bit display modes. Memory bitmaps and
// textures are made through it. Stands on the DirectDraw stand-in and the reporting functions.
#pragma once

#include "gfx2d/Bitmap.h"
#include "torvik/Screen.h"

#include <vector>

struct ScreenMode {
    int width;
    int height;
};

class DisplayScreen : public Screen, public Bitmap {
public:
    // Opens DirectDraw for `window` at the cooperative level; a full-screen level first picks
    // the display device. Every result goes to lastResult: construction stops at the first failure.
    DisplayScreen(HWND window, DWORD cooperativeLevel, int width, int height, int flags);
    // Releases the font, the gamma control, the buffers and DirectDraw, in that order.
    ~DisplayScreen() override;

    DisplayScreen(const DisplayScreen&) = delete;
    DisplayScreen& operator=(const DisplayScreen&) = delete;

    int present() override;
    int isModeAvailable(int width, int height) override;
    int getFreeVideoMemory() override;
    int getFormatCode() override;
    int getGammaRamp(DDGAMMARAMP* ramp) override;
    int setGammaRamp(DDGAMMARAMP* ramp) override;
    int setGamma(float red, float green, float blue) override;
    IDirectDrawSurface4* getPrimarySurface() override;
    int restoreAllSurfaces() override;
    int flipToGDISurface() override;
    int setFont(Font* font) override;
    Font* getFont() override;

    // ---- For the library's own use ----
    IDirectDraw4* getDirectDraw() const { return directDraw; }
    // The drawing surface's format, copied into every memory bitmap.
    const DDPIXELFORMAT& getSurfacePixelFormat() const { return surfacePixelFormat; }
    const DDCAPS& getCaps() const { return caps; }
    // 1 for a window screen, 0 for a full screen once its buffers exist.
    int isWindowed() const { return windowed; }
    HWND getWindow() const { return window; }
    // Where the format code is kept, for the pixel-format initialisation.
    int* formatCodeField() { return &formatCode; }

protected:
    // The pixel-format initialisation on the drawing surface, after reading its format.
    int adoptDrawingSurface();

    IDirectDraw4* directDraw = nullptr;
    IDirectDrawClipper* clipper = nullptr;
    IDirectDrawSurface4* primary = nullptr;
    IDirectDrawGammaControl* gamma = nullptr;
    DDCAPS caps{};
    DDPIXELFORMAT surfacePixelFormat{};
    int formatCode = 4;
    DDGAMMARAMP gammaRamp{};
    Font* font = nullptr;
    std::vector<ScreenMode> modes;
    HWND window;
    int windowedBackBuffer = 0;
    int singleBuffer;
    int windowed = 1;
    int displayDepth = 16;

private:
    HRESULT open(DWORD cooperativeLevel);
    void releaseAll();
};

// The display modes of 16 bits per pixel that a DirectDraw object offers, in its order; the
// platform's result.
HRESULT collectModes16(IDirectDraw4* directDraw, std::vector<ScreenMode>& modes);

// The full-screen device choice: among the display devices with a 16-bit mode and the 3D bit,
// the one with most video memory (the first of equals). `found` is false when none qualifies
// (take the default device); the result is that of the enumeration.
HRESULT chooseDisplayDevice(GUID& chosen, bool& found);
