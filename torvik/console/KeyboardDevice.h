// The console's keyboard: the Keyboard interface over a DirectInput keyboard device, with the
// current and previous 256-byte key states and a buffer of 32 key events.
#pragma once

#include "console/InputDevice.h"
#include "torvik/Input.h"

class KeyboardDevice final : public Keyboard, public InputDevice {
public:
    explicit KeyboardDevice(InputSystem* system);

    // The system keyboard in the standard keyboard format, non-exclusive and foreground,
    // buffering 32 events, acquired; the first failing result, else 0.
    HRESULT initialize();

    const char* getName() override;
    HRESULT update() override;
    int getKey(int key) override;
    int isKeyDown(int key) override;
    int wasKeyDown(int key) override;
    int getKeyEvent(int* key, int* pressed) override;
    void reserved(int, int, int) override;

private:
    unsigned char current[256] = {};
    unsigned char previous[256] = {};
};
