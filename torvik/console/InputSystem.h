// The console's input system: the DirectInput object and the instance identifiers of the
// attached joysticks, in enumeration order. Stands on the DirectInput stand-in.
#pragma once

#include "platform/dinput.h"

#include <vector>

class InputSystem {
public:
    // Creates DirectInput (version 0x500) for the program and lists the attached joysticks;
    // logs "Created DirectInput." on success. Unusable when DirectInput cannot be created.
    InputSystem(HINSTANCE instance, int fullScreen, HWND window);
    // Releases DirectInput; the devices made from it must be gone.
    ~InputSystem();

    InputSystem(const InputSystem&) = delete;
    InputSystem& operator=(const InputSystem&) = delete;

    // 1 after a successful start, else 0.
    int isUsable() const { return usable; }
    int isFullScreen() const { return fullScreen; }
    HWND getWindow() const { return window; }
    IDirectInputA* getDirectInput() const { return directInput; }
    // The result of creating DirectInput.
    HRESULT getLastResult() const { return lastResult; }

    // The joysticks found (also those that will not open).
    int getJoystickCount() const { return int(joysticks.size()); }
    const GUID& getJoystickGuid(int index) const { return joysticks[size_t(index)]; }

private:
    static BOOL keepJoystick(const DIDEVICEINSTANCEA* instance, LPVOID system);

    int usable = 0;
    int fullScreen;
    IDirectInputA* directInput = nullptr;
    std::vector<GUID> joysticks;
    HRESULT lastResult = 0;
    HWND window;
};
