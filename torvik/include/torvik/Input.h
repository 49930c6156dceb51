// The input devices of the console: the keyboard, the mouse and the joysticks, polled once per
// frame. `update` copies the device's state into the object and the queries read that copy; the
// keyboard and the mouse also buffer every key press and button change for `getKeyEvent` and
// `readEvent`. The console owns the devices (Console::getKeyboard, getMouse, getJoystick); a
// caller never deletes them. Operations are reached through the object's table of virtual
// operations, so their order is part of the interface.
//
// Key codes are DirectInput key codes (scan codes, 0 to 255; DIK_* in platform/dinput.h).
#pragma once

#include "platform/types.h"
#include "torvik/Export.h"

class Drawable;

// The console's keyboard: key state by DirectInput key code, and buffered key events.
class TORVIK_API Keyboard {
public:
    // 0: the device's instance name.
    virtual const char* getName() = 0;
    // 1: the current key state becomes the previous one, then the device's state is read into
    // the current one; the platform result (the previous state is kept on failure).
    virtual HRESULT update() = 0;
    // 2: the same as isKeyDown.
    virtual int getKey(int key) = 0;
    // 3: 1 while the key is held in the current state; 0 for a key outside 0 to 255.
    virtual int isKeyDown(int key) = 0;
    // 4: the same for the previous state.
    virtual int wasKeyDown(int key) = 0;
    // 5: takes one buffered key event: its key code and whether it was a press; 1 when one was
    // read, 0 when none was waiting or the read failed.
    virtual int getKeyEvent(int* key, int* pressed) = 0;
    // 6: no effect.
    virtual void reserved(int, int, int) = 0;

protected:
    ~Keyboard() = default;
};

// The console's mouse: a clamped position, four buttons, buffered events and a pointer image.
class TORVIK_API Mouse {
public:
    // 0: the device's instance name.
    virtual const char* getName() = 0;
    // 1: draws the pointer image on `target` with its hot spot at the position (the built-in
    // pointer until one is set); nothing on a windowed screen, where the system draws its own.
    virtual void drawPointer(Drawable* target) = 0;
    // 2: drawPointer on the console's screen.
    virtual void drawPointerOnScreen() = 0;
    // 3: the pointer becomes a copy of `image` (none for null) with the given hot spot; hotX.
    virtual int setPointerImage(Drawable* image, int hotX, int hotY) = 0;
    // 4: the multiplier of the device's motion.
    virtual void setSpeed(float speed) = 0;
    // 5: reads the device: the position moves by the motion times the speed (truncated),
    // clamped to [minX, maxX] x [minY, maxY], and the buttons follow; the platform result.
    virtual HRESULT update(int minX, int minY, int maxX, int maxY) = 0;
    // 6-10: the position before the last update, and the buttons then (button 0 left,
    // 1 right; i from 0 to 3, else 0).
    virtual int getPreviousX() = 0;
    virtual int getPreviousY() = 0;
    virtual int wasLeftDown() = 0;
    virtual int wasRightDown() = 0;
    virtual int wasButtonDown(int i) = 0;
    // 11-15: the position and the buttons now (non-zero while held).
    virtual int getX() = 0;
    virtual int getY() = 0;
    virtual int isLeftDown() = 0;
    virtual int isRightDown() = 0;
    virtual int isButtonDown(int i) = 0;
    // 16: applies one buffered event: 1 a move (clamped as in update), 2 to 5 a change of
    // button 0 to 3, 0 when none was waiting, the read failed, or the event is of another kind.
    virtual int readEvent(int minX, int minY, int maxX, int maxY) = 0;

protected:
    ~Mouse() = default;
};

// One joystick of the console: axes, buttons and hats as the device reports them.
class TORVIK_API Joystick {
public:
    // 0: the device's instance name.
    virtual const char* getName() = 0;
    // 1: polls the device and reads its state; the platform result.
    virtual HRESULT update() = 0;
    // 2: axis 0 x, 1 y, 2 z, 3 slider 0, 4 slider 1; other indexes 0.
    virtual int getAxis(int i) = 0;
    // 3-5: the axes as the device reports them (0 to 65535 unless the device says otherwise).
    virtual int getX() = 0;
    virtual int getY() = 0;
    virtual int getZ() = 0;
    // 6: 1 while button i (0 to 127) is held; else 0.
    virtual int isButtonDown(int i) = 0;
    // 7: -1 for a hat the device has, -9999 for any other index.
    virtual int getHat(int i) = 0;
    // 8-10: the numbers of axes, buttons and hats the device has.
    virtual int getAxisCount() = 0;
    virtual int getButtonCount() = 0;
    virtual int getHatCount() = 0;
    // 11: the kind: 1 joystick, 2 flight stick, 3 gamepad, 4 rudder, 5 wheel, 6 head tracker;
    // 0 when the device does not say.
    virtual int getType() = 0;

protected:
    ~Joystick() = default;
};

// The character the key types now, with Shift and Caps Lock as the system keyboard state has
// them; 0 when it types none. The second argument is not used.
TORVIK_API char getKeyChar(int key, int reserved);

// Feeds the system pointer's position (in client coordinates) into the mouse of a windowed
// console: inside the client area it becomes the mouse position (0); outside, the position is
// parked at (-100, -100) (1). Without a console, on a full screen, or for a mouse that always
// reads the device, nothing changes (0).
TORVIK_API int setWindowsPointerPosition(int x, int y);
