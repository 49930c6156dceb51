// The input system (see InputSystem.h).
#include "console/InputSystem.h"

#include "torvik/Report.h"

// Creates the DirectInput object and collects the GUIDs of the attached joysticks in enumeration
// order. EnumDevices passes `this` to the static callback, which fills the list before the
// constructor returns; if creation fails, the list stays empty and `usable` stays 0.
InputSystem::InputSystem(HINSTANCE instance, int fullScreen, HWND window)
    : fullScreen(fullScreen)
    , window(window)
{
    lastResult = DirectInputCreateA(instance, 0x0500, &directInput, nullptr);
    if (FAILED(lastResult)) {
        directInput = nullptr;
        return;
    }
    ReportInfo("Created DirectInput.", 1);
    directInput->EnumDevices(0, keepJoystick, this, DIEDFL_ATTACHEDONLY);
    usable = 1;
}

InputSystem::~InputSystem()
{
    if (directInput)
        directInput->Release();
}

BOOL InputSystem::keepJoystick(const DIDEVICEINSTANCEA* instance, LPVOID system)
{
    // The enumeration filter is 0, so other device types arrive here too and are passed over.
    if ((instance->dwDevType & 0x0F) == DIDEVTYPE_JOYSTICK)
        static_cast<InputSystem*>(system)->joysticks.push_back(instance->guidInstance);
    return DIENUM_CONTINUE;
}
