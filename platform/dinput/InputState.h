// The machine's input as the DirectInput stand-in sees it: which keys and mouse buttons are held,
// the open joysticks' states, which windows are inactive, and the live device objects that the
// backends' input is handed to. Caller's thread only, as the platform's devices are.
#pragma once

#include "backend/Input.h"

#include <vector>

namespace platform::dinput {

class Device;

void addDevice(Device* device);
void removeDevice(Device* device);
std::vector<Device*> devices();

// Opens the machine's joystick for a device (shared by every device on it); false on failure.
bool openJoystick(int id);
void closeJoystick(int id);
const input::JoystickState* joystickState(int id);
bool joystickAttached(int id);

bool windowActive(HWND window);
// The machine's 256 key bytes (by key code) and 4 mouse button bytes, 0x80 while held.
const BYTE* heldKeys();
const BYTE* heldMouseButtons();

// Stamps a new event: the clock and the next sequence number.
DWORD nextSequence();

}  // namespace platform::dinput
