// FullScreen: a screen that takes the display in exclusive mode, switches it to a 16-bit mode
// of the screen's size and flips a chain of a front and a back buffer (or draws straight into
// the front buffer when single-buffered).
#pragma once

#include "gfx2d/ScreenDisplay.h"

class FullScreen final : public DisplayScreen {
public:
    // Picks the display device, opens DirectDraw for `window` in exclusive full-screen mode.
    FullScreen(HWND window, int width, int height, int flags);
    // Gives the desktop its own display mode back before the surfaces go.
    ~FullScreen() override;

    int present() override;
    int createBuffers() override;

private:
    HRESULT createPrimary();
    void createGammaControl();
};
