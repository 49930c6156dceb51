// The console's mouse: the Mouse interface over the DirectInput mouse in relative axes, with its
// own clamped pointer position, the buttons now and before the last update, a movement speed,
// and the pointer image it draws. On a windowed screen (unless the console asked for
// `alwaysDirectInput`) the position comes from the system pointer instead, and no pointer is
// drawn.
#pragma once

#include "console/InputDevice.h"
#include "torvik/Input.h"

class MouseDevice final : public Mouse, public InputDevice {
public:
    // Bit value 8 of `flags` is `alwaysDirectInput`.
    MouseDevice(InputSystem* system, int flags);
    // Releases the pointer image.
    ~MouseDevice() override;

    // The system mouse in the standard mouse format: exclusive on a full screen or with
    // `alwaysDirectInput`, else non-exclusive, foreground, 32 buffered events, relative axes,
    // acquired; the first failing result, else 0.
    HRESULT initialize();
    // The window's client size, the bounds of setWindowsPointerPosition.
    void setClientSize(int width, int height);
    // The shutdown step: the pointer image goes (the built-in one returns at the next draw).
    void reset();
    // Whether the position follows the system pointer (a windowed screen without
    // `alwaysDirectInput`).
    bool followsSystemPointer() const;
    // setWindowsPointerPosition on this mouse.
    int setSystemPointerPosition(int x, int y);

    const char* getName() override;
    void drawPointer(Drawable* target) override;
    void drawPointerOnScreen() override;
    int setPointerImage(Drawable* image, int hotX, int hotY) override;
    void setSpeed(float speed) override;
    HRESULT update(int minX, int minY, int maxX, int maxY) override;
    int getPreviousX() override;
    int getPreviousY() override;
    int wasLeftDown() override;
    int wasRightDown() override;
    int wasButtonDown(int i) override;
    int getX() override;
    int getY() override;
    int isLeftDown() override;
    int isRightDown() override;
    int isButtonDown(int i) override;
    int readEvent(int minX, int minY, int maxX, int maxY) override;

private:
    // position + trunc(delta x speed), limited to the maximum, then to the minimum.
    int moved(int position, LONG delta, int minimum, int maximum) const;

    DIMOUSESTATE raw{};
    DIMOUSESTATE previousRaw{};
    int buttons[4] = {};
    int previousButtons[4] = {};
    int x = 100, y = 100;
    int previousX = 100, previousY = 100;
    Drawable* pointer = nullptr;
    int hotX = 0, hotY = 0;
    int clientWidth = 0, clientHeight = 0;
    float speed = 1.0f;
    int alwaysDirectInput;
};

// The console's mouse that setWindowsPointerPosition feeds (the console sets it once its mouse
// exists and clears it before destroying it).
void setConsoleMouse(MouseDevice* mouse);
MouseDevice* consoleMouse();
