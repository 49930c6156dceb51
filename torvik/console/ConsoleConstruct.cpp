// Building the console: the window class "Torvik", the window (placed, styled and sized so that
// its client area is exactly width x height), the screen with its buffers, the sound device
// and the frame timer, each step logged, stopping at the first failure.
#include "console/ConsoleImpl.h"

#include "console/WindowSettings.h"
#include "gfx2d/FullScreen.h"
#include "gfx2d/WindowScreen.h"
#include "torvik/Report.h"

#include <algorithm>

namespace {

// The console centres its window within the first 1024 lines of the desktop.
constexpr int kPlacementHeightLimit = 1024;

}  // namespace

ConsoleImpl::ConsoleImpl(HINSTANCE instance, int showCommand, int width, int height, int fullScreen,
    WNDPROC windowProc, int allFlags)
    : flags(static_cast<unsigned char>(allFlags & 0xFF))
{
    registerWindowClass(instance, windowProc);
    if (!createWindow(instance, showCommand, width, height, fullScreen)) {
        result = TORVIK_CONSOLE_NO_WINDOW;
        return;
    }
    createScreen(width, height, fullScreen, allFlags);
    if (result != 0)
        return;
    createSoundDevice();
    createInput(instance, fullScreen);
    if (result != 0)
        return;
    frameTime = new FrameTime(16);
    ReportInfo("Console Complete", 3);
}

void ConsoleImpl::registerWindowClass(HINSTANCE instance, WNDPROC windowProc)
{
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = WNDCLASSEXA_SIZE;
    windowClass.style = CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = instance;
    windowClass.hIcon = windowIcon();
    windowClass.hIconSm = windowIcon();
    windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    windowClass.lpszClassName = "Torvik";
    // A class already there (the program's own) is used as it stands and left to its owner; the
    // one registered here goes with the console, so that a console made later registers the
    // window procedure it is given.
    classInstance = instance;
    ownsWindowClass = RegisterClassExA(&windowClass) != 0;
}

bool ConsoleImpl::createWindow(HINSTANCE instance, int showCommand, int width, int height, int fullScreen)
{
    int x = 0, y = 0;
    if (!fullScreen) {
        x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
        y = (std::min(GetSystemMetrics(SM_CYSCREEN), kPlacementHeightLimit) - height) / 2;
    }
    DWORD style = (flags & TORVIK_CONSOLE_FRAMED) ? WS_OVERLAPPEDWINDOW : WS_POPUP | WS_VISIBLE | WS_SYSMENU;
    DWORD exStyle = fullScreen ? WS_EX_TOPMOST : 0;

    RECT frame{0, 0, width - 1, height - 1};
    AdjustWindowRectEx(&frame, style, FALSE, exStyle);
    window = CreateWindowExA(exStyle, "Torvik", windowTitle(), style, x, y, frame.right - frame.left + 1,
        frame.bottom - frame.top + 1, nullptr, nullptr, instance, nullptr);
    if (!window)
        return false;
    ShowWindow(window, showCommand);
    UpdateWindow(window);
    ShowCursor(FALSE);
    return true;
}

void ConsoleImpl::createScreen(int width, int height, int fullScreen, int screenFlags)
{
    DisplayScreen* made = nullptr;
    if (fullScreen)
        made = new FullScreen(window, width, height, screenFlags);
    else
        made = new WindowScreen(window, width, height, screenFlags);
    // Registered first, so that the buffers' pixel-format initialisation finds the screen.
    adoptScreen(made);
    result = screen->createBuffers();
    if (result != 0)
        ReportError(result, "Failed to create screen");
}

void ConsoleImpl::createSoundDevice()
{
    soundDevice = new SoundDevice(window);
    if (soundDevice->getLastResult() != 0) {
        delete soundDevice;
        soundDevice = nullptr;
    }
}
