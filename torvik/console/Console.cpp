// The console's operations, its screen bookkeeping, the shutdown step and its destruction in
// the fixed order: pointer, timer, input, sound, screens, then WM_CLOSE to the caller's window.
#include "console/ConsoleImpl.h"

#include "core/Tracking.h"
#include "gfx2d/Display.h"
#include "gfx2d/ScreenDisplay.h"
#include "gfx3d/Screen3DImpl.h"
#include "resource/DefaultStream.h"

Mouse* ConsoleImpl::getMouse() { return mouse; }
Keyboard* ConsoleImpl::getKeyboard() { return keyboard; }
Screen* ConsoleImpl::getScreen() { return screen; }
Screen3D* ConsoleImpl::getScreen3D() { return screen3D; }
SoundDevice* ConsoleImpl::getSoundDevice() { return soundDevice; }

Joystick* ConsoleImpl::getJoystick(int index)
{
    // The bound is the list of joysticks that initialised, not joystickCount, which counts those
    // found: with 3 found and one failed, index 2 gives null.
    if (index < 0 || index >= static_cast<int>(joysticks.size()))
        return nullptr;
    return joysticks[static_cast<size_t>(index)];
}

int ConsoleImpl::getJoystickCount() { return joystickCount; }
int ConsoleImpl::getResult() { return result; }
HWND ConsoleImpl::getWindow() { return window; }

void ConsoleImpl::adoptScreen(DisplayScreen* made)
{
    // The screen held before is not deleted here. Null is accepted, and the format field is then
    // passed on as null too.
    screen = made;
    setDisplayScreen(made, made ? made->formatCodeField() : nullptr);
}

void ConsoleImpl::forgetScreen(DisplayScreen* gone)
{
    if (screen == gone)
        screen = nullptr;
}

void screenDestroyed(DisplayScreen* screen)
{
    if (ConsoleImpl* console = currentConsole())
        console->forgetScreen(screen);
}

void ConsoleImpl::shutDown()
{
    // DestroyConsole also gets here with a console whose construction stopped early, hence the
    // null checks. The report stays last, after the library has let go of its own shared objects.
    if (textureCache) {
        textureCache->release();
        textureCache = nullptr;
    }
    releaseDefaultResourceStream();
    resetMouse();
    if (screen)
        screen->setFont(nullptr);
    reportForgottenInterfaces();
}

ConsoleImpl::~ConsoleImpl()
{
    ShowCursor(TRUE);
    delete frameTime;
    frameTime = nullptr;
    destroyInput();
    delete soundDevice;
    soundDevice = nullptr;
    if (screen3D) {
        destroyScreen3D(screen3D);
        screen3D = nullptr;
    }
    // The screen restores the display mode and releases every DirectDraw object.
    DisplayScreen* made = screen;
    // Cleared before the delete because currentConsole() still returns this object: a lookup made
    // while the screen is going finds null.
    screen = nullptr;
    delete made;
    // Posted rather than sent, so destruction does not wait for the window procedure.
    if (window)
        PostMessageA(window, WM_CLOSE, 0, 0);
    joysticks.clear();
}
