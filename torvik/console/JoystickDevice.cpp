// A joystick of the console (see JoystickDevice.h).
#include "console/JoystickDevice.h"

// Sets up one DirectInput joystick and answers queries from a stored snapshot of its state.
// `initialize` must succeed first; then each `update` polls the device and replaces the snapshot,
// which the axis and button getters read without touching the device.
JoystickDevice::JoystickDevice(InputSystem* system)
    : InputDevice(system)
{
}

HRESULT JoystickDevice::initialize(const GUID& instance)
{
    guid = instance;
    if (HRESULT r = create(instance); FAILED(r))
        return r;
    if (HRESULT r = setDataFormat(&c_dfDIJoystick2); FAILED(r))
        return r;
    // DirectInput takes the data format and cooperative level only while the device is not
    // acquired, so `acquire` comes last.
    if (HRESULT r = setCooperativeLevel(DISCL_EXCLUSIVE | DISCL_FOREGROUND); FAILED(r))
        return r;
    if (HRESULT r = acquire(); FAILED(r))
        return r;
    return 0;
}

const char* JoystickDevice::getName() { return name.c_str(); }

HRESULT JoystickDevice::update()
{
    if (!device)
        return lastResult = DIERR_NOTINITIALIZED;
    // A joystick taken away answers the poll first: re-acquired, it is polled once more.
    HRESULT polled = device->Poll();
    if ((polled == DIERR_INPUTLOST || polled == DIERR_NOTACQUIRED) && SUCCEEDED(acquire()))
        device->Poll();
    DIJOYSTATE2 fresh;
    // Reading into a local keeps the last good snapshot when the read fails.
    HRESULT result = getState(&fresh, sizeof(fresh));
    if (SUCCEEDED(result))
        state = fresh;
    return result;
}

int JoystickDevice::getAxis(int i)
{
    switch (i) {
    case 0:
        return int(state.lX);
    case 1:
        return int(state.lY);
    case 2:
        return int(state.lZ);
    // Indexes 3 and 4 are the two sliders; an index outside 0 to 4 reads as 0.
    case 3:
        return int(state.rglSlider[0]);
    case 4:
        return int(state.rglSlider[1]);
    default:
        return 0;
    }
}

int JoystickDevice::getX() { return int(state.lX); }
int JoystickDevice::getY() { return int(state.lY); }
int JoystickDevice::getZ() { return int(state.lZ); }

// The high bit of a button's byte means pressed.
int JoystickDevice::isButtonDown(int i) { return i >= 0 && i < 128 && (state.rgbButtons[i] & 0x80) ? 1 : 0; }

int JoystickDevice::getHat(int i) { return i >= 0 && i < getHatCount() ? -1 : -9999; }

int JoystickDevice::getAxisCount() { return int(capabilities.dwAxes); }
int JoystickDevice::getButtonCount() { return int(capabilities.dwButtons); }
int JoystickDevice::getHatCount() { return int(capabilities.dwPOVs); }

int JoystickDevice::getType()
{
    DWORD subtype = GET_DIDEVICE_SUBTYPE(capabilities.dwDevType);
    // Subtypes 2 to 7 become 1 to 6, so 4 gives 3; any other subtype gives 0.
    return subtype >= 2 && subtype <= 7 ? int(subtype) - 1 : 0;
}
