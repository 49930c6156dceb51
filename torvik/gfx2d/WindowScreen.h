// WindowScreen: a screen in a window on the desktop. It keeps the desktop's display mode, draws
// into an off-screen 16-bit back buffer and copies it into the window's client area: by Blt on a
// 16-bit desktop, through GDI (which converts the layout) on any other.
#pragma once

#include "gfx2d/ScreenDisplay.h"

class WindowScreen final : public DisplayScreen {
public:
    // Opens DirectDraw at the normal cooperative level and, with a window, makes its clipper.
    WindowScreen(HWND window, int width, int height, int flags);

    int present() override;
    int createBuffers() override;

private:
    HRESULT createPrimary();
    HRESULT attachClipper();
    HRESULT createBackBuffer();
    HRESULT presentByBlt(RECT& target);
    HRESULT presentByGdi(const RECT& target);
};
