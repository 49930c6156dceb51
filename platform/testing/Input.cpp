// The virtual machine's input devices for tests (see testing/Input.h).
#include "platform/testing/Input.h"

#include "backend/virtual/VirtualInput.h"
#include "backend/virtual/VirtualMachine.h"

namespace platform::testing::input {

namespace machine = platform::input;

// Feeds made-up keyboard, mouse and joystick events into the platform's input code. Keys, mouse
// and wheel enter through the platform's general input functions, while joysticks live in the
// virtual backend and are addressed by an id.
void pressKey(int scanCode) { machine::keyChanged(scanCode, true); }
void releaseKey(int scanCode) { machine::keyChanged(scanCode, false); }
void moveMouse(int dx, int dy) { machine::mouseMoved(dx, dy); }
// Windows counts 120 units to a wheel notch, so -2 notches arrive as -240.
void turnWheel(int notches) { machine::wheelMoved(notches * 120); }
void setMouseButton(int button, bool down) { machine::mouseButtonChanged(button, down); }
bool mouseCaptured() { return machine::virtualinput::mouseCaptured(); }

int attachJoystick(const JoystickSettings& wanted)
{
    machine::JoystickInfo info;
    info.name = wanted.name;
    info.subtype = wanted.subtype;
    info.axes = wanted.axes;
    info.buttons = wanted.buttons;
    info.hats = wanted.hats;
    // Each virtual joystick carries this same product GUID, so tests can tell devices apart by
    // name or id but not by product.
    info.product = GUID_Joystick;
    return machine::virtualinput::attach(info, wanted.opens);
}

void detachJoystick(int id) { machine::virtualinput::detach(id); }
void setJoystickAxis(int id, int axis, LONG value) { machine::virtualinput::setAxis(id, axis, value); }
void setJoystickButton(int id, int button, bool down) { machine::virtualinput::setButton(id, button, down); }
void setJoystickHat(int id, int hat, DWORD value) { machine::virtualinput::setHat(id, hat, value); }

void setForeground(HWND window, bool active)
{
    // Input and windowing each hear of the change separately, input first; leaving one out would
    // let them disagree about the active window.
    machine::windowActivated(window, active);
    virtualmachine::setFocus(window, active);
}

void reset()
{
    machine::virtualinput::reset();
    machine::resetMachineInput();
}

}  // namespace platform::testing::input
