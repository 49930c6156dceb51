// The console's mouse (see MouseDevice.h): reading the device, moving and clamping the position,
// and the buttons.
#include "console/MouseDevice.h"

#include "torvik/Bitmaps.h"
#include "torvik/Drawable.h"

#include <algorithm>
#include <cmath>

// Keeps a pointer position and button states fed by the DirectInput mouse. `update` reads the
// whole state and saves the previous values, while `readEvent` applies one buffered event to the
// same position and buttons without touching the previous ones. When `followsSystemPointer` is
// true, both leave the position alone, since `setSystemPointerPosition` writes it instead.
MouseDevice::MouseDevice(InputSystem* system, int flags)
    : InputDevice(system)
    , alwaysDirectInput((flags & 0x08) ? 1 : 0)
{
}

MouseDevice::~MouseDevice()
{
    // Clears the global pointer if it still names this mouse, so `setWindowsPointerPosition` can't
    // reach a destroyed object.
    if (consoleMouse() == this)
        setConsoleMouse(nullptr);
    reset();
}

HRESULT MouseDevice::initialize()
{
    if (HRESULT r = create(GUID_SysMouse); FAILED(r))
        return r;
    if (HRESULT r = setDataFormat(&c_dfDIMouse); FAILED(r))
        return r;
    DWORD level = (system->isFullScreen() || alwaysDirectInput) ? DISCL_EXCLUSIVE : DISCL_NONEXCLUSIVE;
    if (HRESULT r = setCooperativeLevel(level | DISCL_FOREGROUND); FAILED(r))
        return r;
    if (HRESULT r = setBufferSize(32); FAILED(r))
        return r;
    // `moved` expects deltas, so the axes must be relative; the axis mode can't be changed once
    // the device is acquired.
    if (HRESULT r = setAbsoluteAxes(false); FAILED(r))
        return r;
    if (HRESULT r = acquire(); FAILED(r))
        return r;
    return 0;
}

void MouseDevice::setClientSize(int width, int height)
{
    clientWidth = width;
    clientHeight = height;
}

void MouseDevice::reset() { setPointerImage(nullptr, 0, 0); }

bool MouseDevice::followsSystemPointer() const { return !system->isFullScreen() && !alwaysDirectInput; }

const char* MouseDevice::getName() { return name.c_str(); }

int MouseDevice::setPointerImage(Drawable* image, int newHotX, int newHotY)
{
    if (pointer)
        pointer->release();
    // A null image leaves no pointer, and the next `drawPointer` that draws then loads the
    // built-in one.
    pointer = image ? newBitmap(image) : nullptr;
    hotX = newHotX;
    hotY = newHotY;
    return newHotX;
}

void MouseDevice::setSpeed(float newSpeed) { speed = newSpeed; }

// From position 100, a delta of 7 at speed 1.5 gives 10.5, cut to 10, so 110; a delta of -7 gives
// 90. With a maximum of 105 the first result becomes 105. The minimum is applied last, so it wins
// if the limits cross.
int MouseDevice::moved(int position, LONG delta, int minimum, int maximum) const
{
    // In double, so that no speed or delta can overflow before the clamp.
    double step = std::trunc(double(delta) * double(speed));
    // An infinite or NaN step is dropped, leaving the old position to be clamped.
    double next = std::isfinite(step) ? double(position) + step : double(position);
    next = std::min(next, double(maximum));
    next = std::max(next, double(minimum));
    return int(next);
}

HRESULT MouseDevice::update(int minX, int minY, int maxX, int maxY)
{
    DIMOUSESTATE state;
    HRESULT result = getState(&state, sizeof(state));
    if (FAILED(result))
        return result;
    // Reached only after a good read, so a failed one changes neither the current nor the previous
    // values.
    previousRaw = raw;
    raw = state;
    previousX = x;
    previousY = y;
    if (!followsSystemPointer()) {
        x = moved(x, raw.lX, minX, maxX);
        y = moved(y, raw.lY, minY, maxY);
    }
    for (int i = 0; i < 4; ++i) {
        previousButtons[i] = buttons[i];
        buttons[i] = raw.rgbButtons[i] & 0x80;
    }
    return 0;
}

// Takes at most one event from the buffer. Returns 0 for no event or an unhandled one, 1 for a
// movement on either axis, and 2 plus the button index for a press or release, so button 2 gives
// 4.
int MouseDevice::readEvent(int minX, int minY, int maxX, int maxY)
{
    DIDEVICEOBJECTDATA record{};
    DWORD count = 1;
    HRESULT result = getData(&record, &count);
    if ((result != DI_OK && result != DI_BUFFEROVERFLOW) || count == 0)
        return 0;
    switch (record.dwOfs) {
    case DIMOFS_BUTTON0:
    case DIMOFS_BUTTON1:
    case DIMOFS_BUTTON2:
    case DIMOFS_BUTTON3: {
        int i = int(record.dwOfs - DIMOFS_BUTTON0);
        buttons[i] = (record.dwData & 0x80) ? 1 : 0;
        return 2 + i;
    }
    case DIMOFS_X:
        // `dwData` is unsigned, and the cast to LONG restores the sign of a leftward move.
        if (!followsSystemPointer())
            x = moved(x, LONG(record.dwData), minX, maxX);
        return 1;
    case DIMOFS_Y:
        if (!followsSystemPointer())
            y = moved(y, LONG(record.dwData), minY, maxY);
        return 1;
    default:
        return 0;
    }
}

int MouseDevice::getPreviousX() { return previousX; }
int MouseDevice::getPreviousY() { return previousY; }
int MouseDevice::wasLeftDown() { return previousButtons[0]; }
int MouseDevice::wasRightDown() { return previousButtons[1]; }
int MouseDevice::wasButtonDown(int i) { return i >= 0 && i < 4 ? previousButtons[i] : 0; }
int MouseDevice::getX() { return x; }
int MouseDevice::getY() { return y; }
int MouseDevice::isLeftDown() { return buttons[0]; }
int MouseDevice::isRightDown() { return buttons[1]; }
int MouseDevice::isButtonDown(int i) { return i >= 0 && i < 4 ? buttons[i] : 0; }
