// A joystick of the console: the Joystick interface over one enumerated DirectInput joystick in
// the extended joystick format (272-byte state), exclusive and foreground.
#pragma once

#include "console/InputDevice.h"
#include "torvik/Input.h"

class JoystickDevice final : public Joystick, public InputDevice {
public:
    explicit JoystickDevice(InputSystem* system);

    // Makes, sets up and acquires the joystick of that instance; the first failing result, else 0.
    HRESULT initialize(const GUID& instance);

    const char* getName() override;
    HRESULT update() override;
    int getAxis(int i) override;
    int getX() override;
    int getY() override;
    int getZ() override;
    int isButtonDown(int i) override;
    int getHat(int i) override;
    int getAxisCount() override;
    int getButtonCount() override;
    int getHatCount() override;
    int getType() override;

private:
    GUID guid{};
    DIJOYSTATE2 state{};
};
