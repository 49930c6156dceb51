// The console's keyboard (see KeyboardDevice.h).
#include "console/KeyboardDevice.h"

#include <cstring>

// Reads the system keyboard in two independent ways. `update` takes a whole 256-key snapshot and
// keeps the one before it, so comparing `isKeyDown` with `wasKeyDown` shows a change between two
// updates; `getKeyEvent` takes single buffered events and leaves both snapshots alone.
KeyboardDevice::KeyboardDevice(InputSystem* system)
    : InputDevice(system)
{
}

HRESULT KeyboardDevice::initialize()
{
    if (HRESULT r = create(GUID_SysKeyboard); FAILED(r))
        return r;
    if (HRESULT r = setDataFormat(&c_dfDIKeyboard); FAILED(r))
        return r;
    if (HRESULT r = setCooperativeLevel(DISCL_NONEXCLUSIVE | DISCL_FOREGROUND); FAILED(r))
        return r;
    // The buffer size can't be changed on an acquired device, so it is set before `acquire`.
    if (HRESULT r = setBufferSize(32); FAILED(r))
        return r;
    if (HRESULT r = acquire(); FAILED(r))
        return r;
    return 0;
}

const char* KeyboardDevice::getName() { return name.c_str(); }

HRESULT KeyboardDevice::update()
{
    unsigned char state[256];
    HRESULT result = getState(state, sizeof(state));
    // A failed read keeps both states as they were.
    if (FAILED(result))
        return result;
    // The old state must be saved before `current` is overwritten, or both would hold the new one.
    std::memcpy(previous, current, sizeof(current));
    std::memcpy(current, state, sizeof(current));
    return result;
}

int KeyboardDevice::getKey(int key) { return isKeyDown(key); }

int KeyboardDevice::isKeyDown(int key) { return key >= 0 && key < 256 && (current[key] & 0x80) ? 1 : 0; }

int KeyboardDevice::wasKeyDown(int key) { return key >= 0 && key < 256 && (previous[key] & 0x80) ? 1 : 0; }

int KeyboardDevice::getKeyEvent(int* key, int* pressed)
{
    DIDEVICEOBJECTDATA record{};
    DWORD count = 1;
    HRESULT result = getData(&record, &count);
    // An overflow means older events were lost, but the record fetched is still good, so it is
    // reported.
    if ((result != DI_OK && result != DI_BUFFEROVERFLOW) || count == 0)
        return 0;
    if (key)
        *key = int(record.dwOfs);
    if (pressed)
        *pressed = (record.dwData & 0x80) ? 1 : 0;
    return 1;
}

void KeyboardDevice::reserved(int, int, int) { }
