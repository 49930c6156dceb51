// The console's input steps: the input system, keyboard, mouse and joysticks made and logged in
// that order at construction, the mouse reset by the shutdown step, and the devices destroyed
// (joysticks, mouse, keyboard, then DirectInput) when the console goes.
#include "console/ConsoleImpl.h"

#include "console/InputSystem.h"
#include "console/JoystickDevice.h"
#include "console/KeyboardDevice.h"
#include "console/MouseDevice.h"
#include "torvik/Report.h"

void ConsoleImpl::createInput(HINSTANCE instance, int fullScreen)
{
    // Stored at once, so destroyInput releases the input system even when a later step fails.
    input = new InputSystem(instance, fullScreen, window);
    if (!input->isUsable()) {
        ReportError(result, "Failed to initialize input");
        result = TORVIK_CONSOLE_NO_INPUT;
        return;
    }

    auto* madeKeyboard = new KeyboardDevice(input);
    // Each device goes into its field only after initialize succeeds. A failed one is deleted
    // here, and what was made earlier stays for destroyInput.
    if (HRESULT r = madeKeyboard->initialize(); r != 0) {
        ReportError(r, "Failed to create keyboard.");
        delete madeKeyboard;
        result = r;
        return;
    }
    keyboard = madeKeyboard;
    ReportInfo("Created Keyboard", 3);

    auto* madeMouse = new MouseDevice(input, flags);
    if (HRESULT r = madeMouse->initialize(); r != 0) {
        ReportError(r, "Failed to create mouse.");
        delete madeMouse;
        result = r;
        return;
    }
    mouse = madeMouse;
    ReportInfo("Created Mouse", 3);
    RECT client{};
    GetClientRect(window, &client);
    // The mouse gets the client area as the window really has it, not the size the console was
    // asked for.
    madeMouse->setClientSize(client.right - client.left, client.bottom - client.top);
    setConsoleMouse(madeMouse);

    joystickCount = input->getJoystickCount();
    for (int i = 0; i < joystickCount; ++i) {
        auto* joystick = new JoystickDevice(input);
        // A joystick that fails is skipped without touching result, so the console still
        // completes; a keyboard or mouse failure stops it. Later joysticks move up: if number 0 of
        // 2 fails, number 1 is reached as getJoystick(0).
        if (joystick->initialize(input->getJoystickGuid(i)) == 0) {
            joysticks.push_back(joystick);
            ReportInfo("Created Joystick", 3);
        } else {
            delete joystick;
            ReportInfo("Joystick not available", 3);
        }
    }
}

void ConsoleImpl::resetMouse()
{
    // Null when construction stopped before the mouse was made.
    if (mouse)
        static_cast<MouseDevice*>(mouse)->reset();
}

void ConsoleImpl::destroyInput()
{
    // The casts go back to the concrete classes that createInput made.
    for (Joystick* joystick : joysticks)
        delete static_cast<JoystickDevice*>(joystick);
    joysticks.clear();
    delete static_cast<MouseDevice*>(mouse);
    mouse = nullptr;
    delete static_cast<KeyboardDevice*>(keyboard);
    keyboard = nullptr;
    // Last, because each device was built on this input system and holds DirectInput objects.
    // Deleting null does nothing, so a partly built console passes through here too.
    delete input;
    input = nullptr;
}
