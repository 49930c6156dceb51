// The virtual machine's joysticks and mouse capture, scripted by the test API (testing/Input.h).
#pragma once

#include "backend/Input.h"

#include <memory>

namespace platform::input::virtualinput {

std::unique_ptr<InputBackend> create();

// Attaching a joystick gives its id; one that `opens` false is listed but cannot be opened.
int attach(const JoystickInfo& info, bool opens);
void detach(int id);
void setAxis(int id, int axis, LONG value);
void setButton(int id, int button, bool down);
void setHat(int id, int hat, DWORD value);
bool mouseCaptured();
// Detaches every joystick.
void reset();

}  // namespace platform::input::virtualinput
