// The machine's input state and its fan-out to the device objects (see InputState.h): the
// functions the backends feed land here, update what is held, and queue one event on every
// acquired device of that kind.
#include "dinput/InputState.h"

#include "dinput/Device.h"
#include "platform/dinput.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <set>

namespace platform::dinput {

namespace {

// One entry is shared by all Device objects on the same joystick id, with users counting them. An
// unplugged joystick keeps its entry with attached false, so its devices can still read the last
// state until they close it.
struct OpenJoystick {
    int users = 0;
    bool attached = true;
    input::JoystickState state;
};

// These pointers aren't owned. A Device adds itself when constructed and removes itself when
// destroyed.
std::vector<Device*> live;
// Indexed by scan code, with 0x80 for a held key and 0 otherwise. This is the layout the keyboard
// state format uses, so Device copies the array as it is.
BYTE keys[256] = {};
bool capsLock = false;
BYTE mouseButtons[4] = {};
std::map<int, OpenJoystick> joysticks;
// Windows are listed here only while reported inactive, so one that was never reported counts as
// active.
std::set<HWND> inactiveWindows;
DWORD sequence = 0;

template <class Visit> void forAcquired(DeviceKind kind, Visit visit)
{
    // A copy: a visit may not add or remove devices, but keep the walk independent of the list.
    for (Device* device : std::vector<Device*>(live))
        if (device->kind() == kind && device->acquired())
            visit(*device);
}

void joystickEvent(int id, DWORD offset, DWORD data)
{
    forAcquired(DeviceKind::joystick, [&](Device& device) {
        if (device.joystickId() == id)
            device.queueEvent(offset, data);
    });
}

}  // namespace

void addDevice(Device* device) { live.push_back(device); }

void removeDevice(Device* device) { live.erase(std::remove(live.begin(), live.end(), device), live.end()); }

std::vector<Device*> devices() { return live; }

bool openJoystick(int id)
{
    auto found = joysticks.find(id);
    if (found != joysticks.end()) {
        ++found->second.users;
        return true;
    }
    OpenJoystick joystick;
    // The backend fills in the starting state. If it fails, nothing has been added to the map.
    if (!input::inputBackend().openJoystick(id, joystick.state))
        return false;
    joystick.users = 1;
    joysticks[id] = joystick;
    return true;
}

void closeJoystick(int id)
{
    auto found = joysticks.find(id);
    // The count drops only if the entry exists. With two users the first close takes it from 2 to
    // 1 and returns, and the second reaches 0 and goes on to release the joystick.
    if (found == joysticks.end() || --found->second.users > 0)
        return;
    joysticks.erase(found);
    // Also a detached joystick: the backend lets go of what it held for it.
    input::inputBackend().closeJoystick(id);
}

// The pointer stays valid while the joystick is open, since a std::map doesn't move its elements
// when others come or go. It must not be kept past the last close.
const input::JoystickState* joystickState(int id)
{
    auto found = joysticks.find(id);
    return found == joysticks.end() ? nullptr : &found->second.state;
}

// A joystick nobody has opened also counts as not attached.
bool joystickAttached(int id)
{
    auto found = joysticks.find(id);
    return found != joysticks.end() && found->second.attached;
}

bool windowActive(HWND window) { return !inactiveWindows.count(window); }

const BYTE* heldKeys() { return keys; }

const BYTE* heldMouseButtons() { return mouseButtons; }

DWORD nextSequence() { return ++sequence; }

}  // namespace platform::dinput

namespace platform::input {

using dinput::Device;
using dinput::DeviceKind;

void keyChanged(int scanCode, bool down)
{
    // Code 0 is refused along with anything outside the array, since the code serves as both index
    // and event offset.
    if (scanCode <= 0 || scanCode > 255)
        return;
    BYTE value = down ? 0x80 : 0;
    // Key repeat is not a change of state: DirectInput reports presses and releases only.
    if (dinput::keys[scanCode] == value)
        return;
    // The state is updated even if no keyboard device is acquired, so a later Acquire sees the
    // keys that are already down.
    dinput::keys[scanCode] = value;
    // The lock flips on the press and ignores the release. Repeats were filtered out above, so
    // holding the key flips it once.
    if (down && scanCode == DIK_CAPITAL)
        dinput::capsLock = !dinput::capsLock;
    dinput::forAcquired(
        DeviceKind::keyboard, [&](Device& device) { device.queueEvent(DWORD(scanCode), value); });
}

void mouseMoved(int dx, int dy)
{
    if (dx == 0 && dy == 0)
        return;
    // Motion isn't stored here. Each acquired mouse device adds it to its own sums, so a device
    // that isn't held misses it.
    dinput::forAcquired(DeviceKind::mouse, [&](Device& device) { device.mouseMoved(dx, dy, 0); });
}

void wheelMoved(int dz)
{
    if (dz == 0)
        return;
    dinput::forAcquired(DeviceKind::mouse, [&](Device& device) { device.mouseMoved(0, 0, dz); });
}

void mouseButtonChanged(int button, bool down)
{
    if (button < 0 || button >= 4)
        return;
    BYTE value = down ? 0x80 : 0;
    if (dinput::mouseButtons[button] == value)
        return;
    dinput::mouseButtons[button] = value;
    dinput::forAcquired(
        DeviceKind::mouse, [&](Device& device) { device.queueEvent(DIMOFS_BUTTON0 + DWORD(button), value); });
}

void joystickAxisChanged(int id, int axis, LONG value)
{
    auto found = dinput::joysticks.find(id);
    // Changes for a joystick that no device has opened are ignored.
    if (found == dinput::joysticks.end() || axis < 0 || axis >= maxAxes)
        return;
    if (found->second.state.axes[axis] == value)
        return;
    found->second.state.axes[axis] = value;
    // Axes are the first 4-byte fields of the state, so axis 3 is reported at offset 12.
    dinput::joystickEvent(id, DWORD(axis) * 4, DWORD(value));
}

void joystickButtonChanged(int id, int button, bool down)
{
    auto found = dinput::joysticks.find(id);
    if (found == dinput::joysticks.end() || button < 0 || button >= maxButtons)
        return;
    BYTE value = down ? 0x80 : 0;
    if (found->second.state.buttons[button] == value)
        return;
    found->second.state.buttons[button] = value;
    // Buttons take one byte each from offset 48, so button 5 is reported at 53.
    dinput::joystickEvent(id, DWORD(offsetof(DIJOYSTATE2, rgbButtons)) + DWORD(button), value);
}

void joystickHatChanged(int id, int hat, DWORD value)
{
    auto found = dinput::joysticks.find(id);
    if (found == dinput::joysticks.end() || hat < 0 || hat >= maxHats)
        return;
    if (found->second.state.hats[hat] == value)
        return;
    found->second.state.hats[hat] = value;
    // Hats take four bytes each from offset 32, so hat 1 is reported at 36.
    dinput::joystickEvent(id, DWORD(offsetof(DIJOYSTATE2, rgdwPOV)) + DWORD(hat) * 4, value);
}

void joystickDetached(int id)
{
    auto found = dinput::joysticks.find(id);
    if (found == dinput::joysticks.end())
        return;
    // The entry stays because its users still have to close it. With the flag cleared, Acquire
    // fails for this joystick from now on.
    found->second.attached = false;
    for (Device* device : dinput::devices())
        if (device->kind() == DeviceKind::joystick && device->joystickId() == id)
            device->detached();
}

void windowActivated(HWND window, bool active)
{
    // Activation only lifts the mark. Devices that were taken away stay that way until the program
    // acquires them again.
    if (active) {
        dinput::inactiveWindows.erase(window);
        return;
    }
    // The window is marked before the devices are told, so a foreground Acquire for it is refused
    // from this point.
    dinput::inactiveWindows.insert(window);
    for (Device* device : dinput::devices())
        device->windowDeactivated(window);
}

// Clears the held keys and buttons without queuing release events. Open joysticks and the list of
// devices are left as they are.
void resetMachineInput()
{
    std::fill(std::begin(dinput::keys), std::end(dinput::keys), BYTE{0});
    std::fill(std::begin(dinput::mouseButtons), std::end(dinput::mouseButtons), BYTE{0});
    dinput::capsLock = false;
    dinput::inactiveWindows.clear();
}

bool keyHeld(int scanCode) { return scanCode > 0 && scanCode < 256 && dinput::keys[scanCode]; }

bool capsLockOn() { return dinput::capsLock; }

}  // namespace platform::input
