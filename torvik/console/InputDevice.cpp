// The shared part of the input devices (see InputDevice.h).
#include "console/InputDevice.h"

#include "platform/host.h"

namespace {

// DirectInput answers a device taken away with DIERR_INPUTLOST once, then with
// DIERR_NOTACQUIRED: a read that came while the window was still inactive must not leave the
// device unacquired for good, so both are re-acquired and retried.
bool wasTakenAway(HRESULT result) { return result == DIERR_INPUTLOST || result == DIERR_NOTACQUIRED; }

}  // namespace

InputDevice::InputDevice(InputSystem* system)
    : system(system)
{
}

InputDevice::~InputDevice()
{
    if (device) {
        // device is null when create was not called or failed before it had the version-2
        // interface; a failure later in create leaves the device to be released here.
        device->Unacquire();
        device->Release();
    }
}

HRESULT InputDevice::getState(void* buffer, DWORD size)
{
    if (!device)
        return lastResult = DIERR_NOTINITIALIZED;
    lastResult = device->GetDeviceState(size, buffer);
    // One retry only. acquire() overwrites lastResult, but the second read sets it again, so the
    // caller gets the read's result; if the input is still unavailable, that is the error of the
    // second read.
    if (wasTakenAway(lastResult)) {
        acquire();
        lastResult = device->GetDeviceState(size, buffer);
    }
    return lastResult;
}

HRESULT InputDevice::flush()
{
    if (!device)
        return lastResult = DIERR_NOTINITIALIZED;
    // With no record buffer and a count of INFINITE, DirectInput drops its buffered events without
    // copying them. Unlike getData, a lost device is not re-acquired here.
    DWORD count = INFINITE;
    return lastResult = device->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), nullptr, &count, 0);
}

HRESULT InputDevice::getData(DIDEVICEOBJECTDATA* records, DWORD* count)
{
    if (!device)
        return lastResult = DIERR_NOTINITIALIZED;
    if (!count)
        return lastResult = DIERR_INVALIDPARAM;
    // The count is both input and output, and the failed call may have changed it. Asking for 32
    // records and getting 0 back would make the retry ask for none, so the wanted number is put
    // back first.
    DWORD wanted = *count;
    lastResult = device->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), records, count, 0);
    if (wasTakenAway(lastResult)) {
        acquire();
        *count = wanted;
        lastResult = device->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), records, count, 0);
    }
    return lastResult;
}

HRESULT InputDevice::sendData(DIDEVICEOBJECTDATA* records, DWORD* count)
{
    if (!device)
        return lastResult = DIERR_NOTINITIALIZED;
    return lastResult = device->SendDeviceData(sizeof(DIDEVICEOBJECTDATA), records, count, 0);
}

HRESULT InputDevice::setCooperativeLevel(DWORD flags)
{
    if (!device)
        return lastResult = DIERR_NOTINITIALIZED;
    return lastResult = device->SetCooperativeLevel(system->getWindow(), flags);
}

HRESULT InputDevice::acquire()
{
    if (!device)
        return lastResult = DIERR_NOTINITIALIZED;
    return lastResult = device->Acquire();
}

HRESULT InputDevice::setAbsoluteAxes(bool absolute)
{
    if (!device)
        return lastResult = DIERR_NOTINITIALIZED;
    DIPROPDWORD property{};
    property.diph.dwSize = sizeof(DIPROPDWORD);
    property.diph.dwHeaderSize = sizeof(DIPROPHEADER);
    // DIPH_DEVICE addresses the device as a whole, and DirectInput then requires dwObj to be 0.
    property.diph.dwObj = 0;
    property.diph.dwHow = DIPH_DEVICE;
    property.dwData = absolute ? DIPROPAXISMODE_ABS : DIPROPAXISMODE_REL;
    lastResult = device->SetProperty(DIPROP_AXISMODE, &property.diph);
    // The remembered mode changes only when DirectInput accepts the new one; after a failure it
    // still holds the earlier mode.
    if (SUCCEEDED(lastResult))
        absoluteAxes = absolute ? 1 : 0;
    return lastResult;
}

HRESULT InputDevice::setBufferSize(DWORD size)
{
    if (!device)
        return lastResult = DIERR_NOTINITIALIZED;
    DIPROPDWORD property{};
    property.diph.dwSize = sizeof(DIPROPDWORD);
    property.diph.dwHeaderSize = sizeof(DIPROPHEADER);
    property.diph.dwObj = 0;
    property.diph.dwHow = DIPH_DEVICE;
    // Counted in events, not bytes. DirectInput's default is 0, which means no buffering, so
    // getData has nothing to read until a size is set. The size cannot be changed while the device
    // is acquired.
    property.dwData = size;
    return lastResult = device->SetProperty(DIPROP_BUFFERSIZE, &property.diph);
}

HRESULT InputDevice::create(const GUID& instance)
{
    IDirectInputA* directInput = system->getDirectInput();
    if (!directInput)
        return lastResult = DIERR_NOTINITIALIZED;
    IDirectInputDeviceA* first = nullptr;
    lastResult = directInput->CreateDevice(instance, &first, nullptr);
    if (FAILED(lastResult))
        return lastResult;
    lastResult = first->QueryInterface(IID_IDirectInputDevice2A, reinterpret_cast<void**>(&device));
    // QueryInterface took its own reference, so the first interface is released whether or not the
    // version-2 one was obtained.
    first->Release();
    if (FAILED(lastResult)) {
        device = nullptr;
        return lastResult;
    }
    // DirectInput checks dwSize to tell which version of the structure it is filling, so it must
    // be set before the call, as for the instance record below.
    capabilities.dwSize = DIDEVCAPS_SIZE;
    lastResult = device->GetCapabilities(&capabilities);
    if (FAILED(lastResult))
        return lastResult;
    DIDEVICEINSTANCEA record{};
    record.dwSize = DIDEVICEINSTANCEA_SIZE;
    lastResult = device->GetDeviceInfo(&record);
    if (FAILED(lastResult))
        return lastResult;
    // Forces a terminator into the last byte, so that building the String cannot run past the
    // array.
    record.tszInstanceName[sizeof(record.tszInstanceName) - 1] = 0;
    name = String(record.tszInstanceName);
    // Any other success code becomes plain 0.
    return lastResult = 0;
}

HRESULT InputDevice::setDataFormat(const DIDATAFORMAT* format)
{
    if (!device)
        return lastResult = DIERR_NOTINITIALIZED;
    // The format must be set before the device is first acquired, and it fixes the size that
    // getState has to be given.
    return lastResult = device->SetDataFormat(format);
}
