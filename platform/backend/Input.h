// The input side of a backend, both ways. The backends feed what the machine's keyboard, mouse
// and joysticks did into the DirectInput stand-in (the functions below it implements, called on
// the caller's thread); the stand-in asks the chosen backend for the attached joysticks, opens
// them, and has it deliver pending input. The sdl backend watches the SDL events the host pumps;
// the virtual machine is scripted by tests (testing/Input.h). Backend::input hands it out.
#pragma once

#include "platform/types.h"

#include <string>
#include <vector>

namespace platform::input {

// Axes in the order of the extended joystick state: x, y, z, rx, ry, rz, slider 0, slider 1.
constexpr int maxAxes = 8;
constexpr int maxHats = 4;
constexpr int maxButtons = 128;
constexpr DWORD hatCentred = 0xFFFFFFFF;

// A joystick as the machine has it; `id` is stable while it stays attached.
struct JoystickInfo {
    int id = 0;
    std::string name;
    DWORD subtype = 1;  // DIDEVTYPEJOYSTICK_*
    int axes = 0;
    int buttons = 0;
    int hats = 0;
    GUID product{};
};

// Axes 0 … 65535, hats in hundredths of a degree (hatCentred), buttons 0x80 while held.
struct JoystickState {
    LONG axes[maxAxes] = {};
    DWORD hats[maxHats] = {hatCentred, hatCentred, hatCentred, hatCentred};
    BYTE buttons[maxButtons] = {};
};

// ---- Fed by the backends (implemented by the DirectInput stand-in) ----------------------------
// `scanCode` is the key's DirectInput code (0 … 255).
void keyChanged(int scanCode, bool down);
void mouseMoved(int dx, int dy);
// Wheel motion in the platform's units (120 per notch).
void wheelMoved(int dz);
void mouseButtonChanged(int button, bool down);
// Only joysticks that are open are followed; other ids are ignored.
void joystickAxisChanged(int id, int axis, LONG value);
void joystickButtonChanged(int id, int button, bool down);
void joystickHatChanged(int id, int hat, DWORD value);
void joystickDetached(int id);
// A window became the foreground window or left it; foreground devices of an inactive window are
// taken away.
void windowActivated(HWND window, bool active);
// Forgets the keyboard, mouse and joystick state and every window's activity (a fresh machine).
void resetMachineInput();

// The machine's keyboard as last fed: the key is held / Caps Lock is on.
bool keyHeld(int scanCode);
bool capsLockOn();

// ---- Asked by the stand-in of the chosen backend ---------------------------------------------
class InputBackend {
public:
    virtual ~InputBackend() = default;
    // The attached joysticks, in the machine's order.
    virtual std::vector<JoystickInfo> joysticks() = 0;
    // Opens a joystick for reading and fills its current state; false when it cannot be opened.
    virtual bool openJoystick(int id, JoystickState& state) = 0;
    virtual void closeJoystick(int id) = 0;
    // Delivers the machine's pending input through the functions above.
    virtual void pump() = 0;
    // An exclusive mouse holds the pointer: hidden and confined to the window while captured.
    virtual void captureMouse(HWND window, bool captured) = 0;
    // The character a key gives without modifiers under the machine's keyboard layout, or 0 when
    // the backend has no layout of its own (a US layout is used then).
    virtual int layoutCharacter(int scanCode) = 0;
};

// The chosen backend's input (backend().input()).
InputBackend& inputBackend();

}  // namespace platform::input
