// The display as a Drawable: drawing goes into the screen's back buffer (or straight into the
// front buffer of a single-buffered full screen) and `present` shows the frame. A screen owns the
// library's DirectDraw object, the display's pixel format and the list of 16-bit display modes.
// Two kinds exist: a full screen that switches the display to a 16-bit mode and flips, and a
// window screen that keeps the desktop's mode and copies its back buffer into the window.
#pragma once

#include "platform/ddraw.h"
#include "torvik/Drawable.h"
#include "torvik/Export.h"

class Font;

// Result of the gamma operations when the primary surface has no gamma control (-1122).
constexpr int TORVIK_NO_GAMMA = TORVIK_CANNOT_OFFER;

// The display: a Drawable drawn in its back buffer and shown by present.
// The 13 operations below come in this order; the Drawable operations are those of a Bitmap on
// the drawing surface (isInSystemMemory reports flag bit 0).
class TORVIK_API Screen : public virtual Drawable {
public:
    // 0: shows the frame; the platform's result (a full screen flips, a window screen copies).
    virtual int present() = 0;
    // 1: 1 when the driver offers a 16-bit mode of that size, else 0.
    virtual int isModeAvailable(int width, int height) = 0;
    // 2: free video memory in bytes for off-screen surfaces, or the failing platform result.
    virtual int getFreeVideoMemory() = 0;
    // 3: the layout of the drawing surface: 0 5-6-5, 1 5-5-5, 2 4-4-4, 3 8-8-8, 4 other or unknown.
    virtual int getFormatCode() = 0;
    // 4-5: reads or sets the primary's gamma ramp; 0, or -1122 without gamma control or when the
    // platform refuses.
    virtual int getGammaRamp(DDGAMMARAMP* ramp) = 0;
    virtual int setGammaRamp(DDGAMMARAMP* ramp) = 0;
    // 6: sets a ramp of entry i = i * 257 * factor per channel (1.0 is the identity), held to
    // 0 ... 65535; -1122 without gamma control.
    virtual int setGamma(float red, float green, float blue) = 0;
    // 7: the front buffer; null for a single-buffered full screen.
    virtual IDirectDrawSurface4* getPrimarySurface() = 0;
    // 8: restores every lost surface of the DirectDraw object; 0.
    virtual int restoreAllSurfaces() = 0;
    // 9: shows the desktop's surface so that dialogs appear over a full screen; 0.
    virtual int flipToGDISurface() = 0;
    // 10: makes `font` (may be null) the font of Drawable::print; the previous font is given up
    // and released. 0.
    virtual int setFont(Font* font) = 0;
    // 11: the current font, making the default one ("Arial", 10 points) on first use; null when
    // there is none.
    virtual Font* getFont() = 0;
    // 12: makes the front and back buffers (the console does this itself); the result.
    virtual int createBuffers() = 0;
};

// Flags of both factories: bit 0 (1) surfaces in system memory, bit 1 (2) a full screen without
// back buffer.
//
// A full screen for `window` at width x height in 16 bits; null when the console already has a
// screen. With a console the new screen becomes the console's. Call createBuffers before drawing.
TORVIK_API Screen* newFullScreen(void* window, int width, int height, int flags);
// The same for a window screen, which draws into a back buffer of width x height.
TORVIK_API Screen* newWindowScreen(void* window, int width, int height, int flags);
