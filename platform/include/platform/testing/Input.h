// The virtual machine's input devices, for tests: keys, mouse motion, wheel and buttons, joysticks
// with their kind, axes, buttons and hats (one that fails to open, too), and a window leaving the
// foreground (its foreground devices then answer DIERR_INPUTLOST). Input takes effect at once.
#pragma once

#include "platform/dinput.h"

#include <string>

namespace platform::testing::input {

// `scanCode` is a DirectInput key code (DIK_*).
void pressKey(int scanCode);
void releaseKey(int scanCode);
void moveMouse(int dx, int dy);
void turnWheel(int notches);
// Button 0 left, 1 right, 2 middle, 3 the fourth.
void setMouseButton(int button, bool down);
// Whether an exclusive mouse holds the pointer.
bool mouseCaptured();

struct JoystickSettings {
    std::string name = "Virtual Joystick";
    DWORD subtype = DIDEVTYPEJOYSTICK_TRADITIONAL;
    int axes = 2;  // x, y, z, rx, ry, rz, slider 0, slider 1 in that order
    int buttons = 4;
    int hats = 0;
    bool opens = true;  // false: enumerated, but CreateDevice fails
};
// Attaches a joystick (enumerated after those attached before); its id.
int attachJoystick(const JoystickSettings& wanted);
void detachJoystick(int id);
// Axes 0 … 65535; hats in hundredths of a degree, or 0xFFFFFFFF when centred.
void setJoystickAxis(int id, int axis, LONG value);
void setJoystickButton(int id, int button, bool down);
void setJoystickHat(int id, int hat, DWORD value);

// The window leaves (false) or becomes (true) the foreground window: the devices follow at once,
// and WM_ACTIVATE / WM_ACTIVATEAPP reach the window at the next pump.
void setForeground(HWND window, bool active);

// Nothing held, every window active, no joysticks.
void reset();

}  // namespace platform::testing::input
