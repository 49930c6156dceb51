// The part every input device object shares: one DirectInput device (its version-2 interface)
// of the console's input system, with its capabilities, instance name and last result. Reads
// that find the input lost (the window left the foreground) re-acquire and try once more.
#pragma once

#include "console/InputSystem.h"
#include "torvik/String.h"

class InputDevice {
public:
    explicit InputDevice(InputSystem* system);
    // Unacquires and releases the device.
    virtual ~InputDevice();

    InputDevice(const InputDevice&) = delete;
    InputDevice& operator=(const InputDevice&) = delete;

    // The device's immediate state in its data format.
    virtual HRESULT getState(void* buffer, DWORD size);
    // Discards every buffered event.
    virtual HRESULT flush();
    // Takes up to *count buffered 16-byte event records; *count becomes the number taken.
    virtual HRESULT getData(DIDEVICEOBJECTDATA* records, DWORD* count);
    virtual HRESULT sendData(DIDEVICEOBJECTDATA* records, DWORD* count);
    // The cooperative level, always with the console's window.
    virtual HRESULT setCooperativeLevel(DWORD flags);
    virtual HRESULT acquire();
    // The axis mode of the whole device: absolute (true) or relative (false); remembered.
    virtual HRESULT setAbsoluteAxes(bool absolute);
    // How many events the device buffers.
    virtual HRESULT setBufferSize(DWORD size);
    // Makes the device for an instance and reads its capabilities and instance record.
    virtual HRESULT create(const GUID& instance);

    HRESULT getLastResult() const { return lastResult; }
    const DIDEVCAPS& getCapabilities() const { return capabilities; }

protected:
    HRESULT setDataFormat(const DIDATAFORMAT* format);

    IDirectInputDevice2A* device = nullptr;
    InputSystem* system;
    HRESULT lastResult = 0;
    DIDEVCAPS capabilities{};
    int absoluteAxes = 1;
    String name;
};
