// One DirectInput device object: the keyboard, the mouse or one joystick, with its data format,
// cooperative level, acquired state, event buffer and (for the mouse) the motion gathered since
// its last state read. The machine's input reaches it through the input state (InputState.h).
#pragma once

#include "backend/Input.h"
#include "host/Object.h"
#include "platform/dinput.h"

#include <deque>

namespace platform::dinput {

enum class DeviceKind { keyboard, mouse, joystick };

class Device final : public host::Object<Device, IDirectInputDevice2A> {
public:
    // A joystick device has opened the machine's joystick `info.id` already.
    Device(DeviceKind kind, const GUID& instance, const input::JoystickInfo& info = {});

    static constexpr const char* interfaceName = "IDirectInputDevice2A";
    static std::span<const Interface> interfaces();

    HRESULT GetCapabilities(DIDEVCAPS* caps) override;
    HRESULT GetProperty(REFGUID property, DIPROPHEADER* header) override;
    HRESULT SetProperty(REFGUID property, const DIPROPHEADER* header) override;
    HRESULT Acquire() override;
    HRESULT Unacquire() override;
    HRESULT GetDeviceState(DWORD size, LPVOID data) override;
    HRESULT GetDeviceData(DWORD recordSize, DIDEVICEOBJECTDATA* records, DWORD* count, DWORD flags) override;
    HRESULT SetDataFormat(const DIDATAFORMAT* format) override;
    HRESULT SetCooperativeLevel(HWND window, DWORD flags) override;
    HRESULT GetDeviceInfo(DIDEVICEINSTANCEA* instance) override;
    HRESULT Poll() override;
    HRESULT SendDeviceData(
        DWORD recordSize, const DIDEVICEOBJECTDATA* records, DWORD* count, DWORD flags) override;

    // ---- From the input state ----
    DeviceKind kind() const { return deviceKind; }
    int joystickId() const { return info.id; }
    bool acquired() const { return acquiredNow; }
    bool exclusive() const { return (cooperation & DISCL_EXCLUSIVE) != 0; }
    // A key, button, axis or hat changed: one event at `offset` of the data format.
    void queueEvent(DWORD offset, DWORD data);
    void mouseMoved(int dx, int dy, int dz);
    // The window left the foreground: a foreground device is taken away.
    void windowDeactivated(HWND window);
    // The joystick went away: the device is taken away.
    void detached();

private:
    ~Device() override;
    // The checks every read makes first: DIERR_INPUTLOST once after the device was taken away.
    HRESULT readable();
    void fillKeyboard(BYTE* keys) const;
    void fillMouse(DIMOUSESTATE* state);
    void fillJoystick(DIJOYSTATE2* state) const;
    LONG scaled(LONG axis) const;

    DeviceKind deviceKind;
    GUID instanceGuid;
    input::JoystickInfo info;
    const DIDATAFORMAT* dataFormat = nullptr;
    DWORD cooperation = 0;
    HWND cooperativeWindow = nullptr;
    bool acquiredNow = false;
    bool lost = false;
    DWORD axisMode = DIPROPAXISMODE_ABS;
    LONG rangeMin = 0;
    LONG rangeMax = 65535;
    DWORD bufferSize = 0;
    std::deque<DIDEVICEOBJECTDATA> buffer;
    bool overflowed = false;
    // Mouse motion since the last state read (relative) and the sum since creation (absolute).
    LONG pending[3] = {};
    LONG total[3] = {};
};

}  // namespace platform::dinput
