// The DirectInput device object (see Device.h): cooperative levels, acquiring and losing the
// device, properties, the immediate state in the three standard formats and the event buffer.
#include "dinput/Device.h"

#include "dinput/InputState.h"
#include "host/Fault.h"
#include "platform/host.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace platform::dinput {

namespace {

constexpr DWORD keyboardKeys = 101;
constexpr DWORD mouseAxes = 3;
constexpr DWORD mouseButtons = 4;

bool heldExclusively(const Device* self)
{
    for (Device* other : devices())
        if (other != self && other->kind() == self->kind() && other->acquired() && other->exclusive()
            && (self->kind() != DeviceKind::joystick || other->joystickId() == self->joystickId()))
            return true;
    return false;
}

const DIDATAFORMAT* standardFormat(DeviceKind kind)
{
    switch (kind) {
    case DeviceKind::keyboard:
        return &c_dfDIKeyboard;
    case DeviceKind::mouse:
        return &c_dfDIMouse;
    case DeviceKind::joystick:
        return &c_dfDIJoystick2;
    }
    return nullptr;
}

bool sameFormat(const DIDATAFORMAT* a, const DIDATAFORMAT* b)
{
    return a == b
        || (a->dwSize == b->dwSize && a->dwObjSize == b->dwObjSize && a->dwDataSize == b->dwDataSize
            && a->dwFlags == b->dwFlags);
}

bool wholeDeviceHeader(const DIPROPHEADER* header, DWORD size)
{
    return header && header->dwSize == size && header->dwHeaderSize == sizeof(DIPROPHEADER)
        && header->dwHow == DIPH_DEVICE && header->dwObj == 0;
}

}  // namespace

Device::Device(DeviceKind kind, const GUID& instance, const input::JoystickInfo& info)
    : kind_(kind)
    , instance_(instance)
    , info_(info)
{
    addDevice(this);
}

Device::~Device()
{
    Unacquire();
    removeDevice(this);
    if (kind_ == DeviceKind::joystick)
        closeJoystick(info_.id);
}

std::span<const Device::Interface> Device::interfaces()
{
    // The version-2 interface extends the first: one pointer answers both.
    static const Interface table[] = {
        answer<IDirectInputDevice2A>(IID_IDirectInputDevice2A),
        answer<IDirectInputDevice2A>(IID_IDirectInputDeviceA),
    };
    return table;
}

HRESULT Device::GetCapabilities(DIDEVCAPS* caps)
{
    if (HRESULT fault = fault::take("IDirectInputDevice2A::GetCapabilities"))
        return fault;
    if (!caps || caps->dwSize != DIDEVCAPS_SIZE)
        return DIERR_INVALIDPARAM;
    std::memset(caps, 0, sizeof(*caps));
    caps->dwSize = DIDEVCAPS_SIZE;
    caps->dwFlags = DIDC_ATTACHED;
    switch (kind_) {
    case DeviceKind::keyboard:
        caps->dwDevType = DIDEVTYPE_KEYBOARD | (DIDEVTYPEKEYBOARD_PCENH << 8);
        caps->dwButtons = keyboardKeys;
        break;
    case DeviceKind::mouse:
        caps->dwDevType = DIDEVTYPE_MOUSE | (DIDEVTYPEMOUSE_TRADITIONAL << 8);
        caps->dwAxes = mouseAxes;
        caps->dwButtons = mouseButtons;
        break;
    case DeviceKind::joystick:
        caps->dwFlags = (joystickAttached(info_.id) ? DIDC_ATTACHED : 0) | DIDC_POLLEDDEVICE;
        caps->dwDevType = DIDEVTYPE_JOYSTICK | (info_.subtype << 8) | DIDEVTYPE_HID;
        caps->dwAxes = DWORD(info_.axes);
        caps->dwButtons = DWORD(info_.buttons);
        caps->dwPOVs = DWORD(info_.hats);
        break;
    }
    return DI_OK;
}

HRESULT Device::GetProperty(REFGUID property, DIPROPHEADER* header)
{
    if (property == DIPROP_BUFFERSIZE || property == DIPROP_AXISMODE) {
        if (!wholeDeviceHeader(header, sizeof(DIPROPDWORD)))
            return DIERR_INVALIDPARAM;
        if (property == DIPROP_AXISMODE && kind_ == DeviceKind::keyboard)
            return DIERR_UNSUPPORTED;
        reinterpret_cast<DIPROPDWORD*>(header)->dwData
            = property == DIPROP_BUFFERSIZE ? bufferSize_ : axisMode_;
        return DI_OK;
    }
    if (property == DIPROP_RANGE) {
        if (kind_ != DeviceKind::joystick)
            return DIERR_UNSUPPORTED;
        if (!wholeDeviceHeader(header, sizeof(DIPROPRANGE)))
            return DIERR_INVALIDPARAM;
        auto* range = reinterpret_cast<DIPROPRANGE*>(header);
        range->lMin = rangeMin_;
        range->lMax = rangeMax_;
        return DI_OK;
    }
    return DIERR_UNSUPPORTED;
}

HRESULT Device::SetProperty(REFGUID property, const DIPROPHEADER* header)
{
    if (HRESULT fault = fault::take("IDirectInputDevice2A::SetProperty"))
        return fault;
    if (property == DIPROP_BUFFERSIZE || property == DIPROP_AXISMODE) {
        if (!wholeDeviceHeader(header, sizeof(DIPROPDWORD)))
            return DIERR_INVALIDPARAM;
        if (acquired_)
            return DIERR_ACQUIRED;
        DWORD value = reinterpret_cast<const DIPROPDWORD*>(header)->dwData;
        if (property == DIPROP_BUFFERSIZE) {
            bufferSize_ = value;
            if (buffer_.size() > value)
                buffer_.resize(value);
            return DI_OK;
        }
        if (kind_ == DeviceKind::keyboard)
            return DIERR_UNSUPPORTED;
        if (value != DIPROPAXISMODE_ABS && value != DIPROPAXISMODE_REL)
            return DIERR_INVALIDPARAM;
        axisMode_ = value;
        return DI_OK;
    }
    if (property == DIPROP_RANGE) {
        if (kind_ != DeviceKind::joystick)
            return DIERR_UNSUPPORTED;
        if (!wholeDeviceHeader(header, sizeof(DIPROPRANGE)))
            return DIERR_INVALIDPARAM;
        const auto* range = reinterpret_cast<const DIPROPRANGE*>(header);
        if (range->lMin >= range->lMax)
            return DIERR_INVALIDPARAM;
        rangeMin_ = range->lMin;
        rangeMax_ = range->lMax;
        return DI_OK;
    }
    return DIERR_UNSUPPORTED;
}

HRESULT Device::Acquire()
{
    if (HRESULT fault = fault::take("IDirectInputDevice2A::Acquire"))
        return fault;
    if (!format_)
        return DIERR_INVALIDPARAM;
    if (acquired_)
        return S_FALSE;
    if (kind_ == DeviceKind::joystick && !joystickAttached(info_.id))
        return DIERR_INPUTLOST;
    if ((cooperation_ & DISCL_FOREGROUND) && !windowActive(window_))
        return DIERR_OTHERAPPHASPRIO;
    // Non-exclusive users share a device; only one may hold it exclusively.
    if (exclusive() && heldExclusively(this))
        return DIERR_OTHERAPPHASPRIO;
    acquired_ = true;
    lost_ = false;
    buffer_.clear();
    overflowed_ = false;
    std::fill(std::begin(pending_), std::end(pending_), 0);
    if (kind_ == DeviceKind::mouse && exclusive())
        input::inputBackend().captureMouse(window_, true);
    return DI_OK;
}

HRESULT Device::Unacquire()
{
    if (!acquired_)
        return DI_NOEFFECT;
    acquired_ = false;
    if (kind_ == DeviceKind::mouse && exclusive())
        input::inputBackend().captureMouse(window_, false);
    return DI_OK;
}

HRESULT Device::readable()
{
    input::inputBackend().pump();
    if (lost_) {
        lost_ = false;
        return DIERR_INPUTLOST;
    }
    if (!acquired_)
        return DIERR_NOTACQUIRED;
    return DI_OK;
}

HRESULT Device::GetDeviceState(DWORD size, LPVOID data)
{
    if (HRESULT fault = fault::take("IDirectInputDevice2A::GetDeviceState"))
        return fault;
    if (!format_ || !data)
        return DIERR_INVALIDPARAM;
    if (HRESULT result = readable(); result != DI_OK)
        return result;
    if (size != format_->dwDataSize)
        return DIERR_INVALIDPARAM;
    switch (kind_) {
    case DeviceKind::keyboard:
        fillKeyboard(static_cast<BYTE*>(data));
        break;
    case DeviceKind::mouse:
        fillMouse(static_cast<DIMOUSESTATE*>(data));
        break;
    case DeviceKind::joystick:
        fillJoystick(static_cast<DIJOYSTATE2*>(data));
        break;
    }
    return DI_OK;
}

HRESULT Device::GetDeviceData(DWORD recordSize, DIDEVICEOBJECTDATA* records, DWORD* count, DWORD flags)
{
    if (HRESULT fault = fault::take("IDirectInputDevice2A::GetDeviceData"))
        return fault;
    if (recordSize != sizeof(DIDEVICEOBJECTDATA) || !count || !format_)
        return DIERR_INVALIDPARAM;
    if (HRESULT result = readable(); result != DI_OK)
        return result;
    if (bufferSize_ == 0)
        return DIERR_NOTBUFFERED;
    HRESULT result = overflowed_ ? DI_BUFFEROVERFLOW : DI_OK;
    bool peek = (flags & DIGDD_PEEK) != 0;
    if (!records) {
        // With no records the call counts what is there, or flushes it all for INFINITE.
        if (*count == INFINITE && !peek) {
            buffer_.clear();
            overflowed_ = false;
            *count = 0;
        } else {
            *count = std::min<DWORD>(*count, DWORD(buffer_.size()));
        }
        return result;
    }
    DWORD taken = std::min<DWORD>(*count, DWORD(buffer_.size()));
    std::copy_n(buffer_.begin(), taken, records);
    if (!peek) {
        buffer_.erase(buffer_.begin(), buffer_.begin() + taken);
        overflowed_ = false;
    }
    *count = taken;
    return result;
}

HRESULT Device::SetDataFormat(const DIDATAFORMAT* format)
{
    if (HRESULT fault = fault::take("IDirectInputDevice2A::SetDataFormat"))
        return fault;
    if (acquired_)
        return DIERR_ACQUIRED;
    const DIDATAFORMAT* standard = standardFormat(kind_);
    if (!format || !sameFormat(format, standard))
        return DIERR_INVALIDPARAM;
    format_ = standard;
    axisMode_ = (standard->dwFlags & DIDF_RELAXIS) ? DIPROPAXISMODE_REL : DIPROPAXISMODE_ABS;
    return DI_OK;
}

HRESULT Device::SetCooperativeLevel(HWND window, DWORD flags)
{
    if (HRESULT fault = fault::take("IDirectInputDevice2A::SetCooperativeLevel"))
        return fault;
    bool exclusiveLevel = (flags & DISCL_EXCLUSIVE) != 0;
    bool foreground = (flags & DISCL_FOREGROUND) != 0;
    if (exclusiveLevel == ((flags & DISCL_NONEXCLUSIVE) != 0)
        || foreground == ((flags & DISCL_BACKGROUND) != 0))
        return DIERR_INVALIDPARAM;
    if ((exclusiveLevel || foreground) && (!window || !IsWindow(window)))
        return DIERR_INVALIDPARAM;
    if (kind_ == DeviceKind::keyboard && exclusiveLevel && !foreground)
        return DIERR_UNSUPPORTED;
    if (acquired_)
        return DIERR_ACQUIRED;
    cooperation_ = flags;
    window_ = window;
    return DI_OK;
}

HRESULT Device::GetDeviceInfo(DIDEVICEINSTANCEA* instance)
{
    if (HRESULT fault = fault::take("IDirectInputDevice2A::GetDeviceInfo"))
        return fault;
    if (!instance || instance->dwSize != DIDEVICEINSTANCEA_SIZE)
        return DIERR_INVALIDPARAM;
    std::memset(instance, 0, sizeof(*instance));
    instance->dwSize = DIDEVICEINSTANCEA_SIZE;
    instance->guidInstance = instance_;
    const char* name = "";
    switch (kind_) {
    case DeviceKind::keyboard:
        instance->guidProduct = GUID_SysKeyboard;
        instance->dwDevType = DIDEVTYPE_KEYBOARD | (DIDEVTYPEKEYBOARD_PCENH << 8);
        name = "Keyboard";
        break;
    case DeviceKind::mouse:
        instance->guidProduct = GUID_SysMouse;
        instance->dwDevType = DIDEVTYPE_MOUSE | (DIDEVTYPEMOUSE_TRADITIONAL << 8);
        name = "Mouse";
        break;
    case DeviceKind::joystick:
        instance->guidProduct = info_.product;
        instance->dwDevType = DIDEVTYPE_JOYSTICK | (info_.subtype << 8) | DIDEVTYPE_HID;
        instance->wUsagePage = 0x01;  // generic desktop
        instance->wUsage = info_.subtype == DIDEVTYPEJOYSTICK_GAMEPAD ? 0x05 : 0x04;
        name = info_.name.c_str();
        break;
    }
    std::strncpy(instance->tszInstanceName, name, sizeof(instance->tszInstanceName) - 1);
    std::strncpy(instance->tszProductName, name, sizeof(instance->tszProductName) - 1);
    return DI_OK;
}

HRESULT Device::Poll()
{
    if (HRESULT fault = fault::take("IDirectInputDevice2A::Poll"))
        return fault;
    if (HRESULT result = readable(); result != DI_OK)
        return result;
    return kind_ == DeviceKind::joystick ? DI_OK : DI_NOEFFECT;
}

HRESULT Device::SendDeviceData(DWORD recordSize, const DIDEVICEOBJECTDATA*, DWORD* count, DWORD)
{
    if (recordSize != sizeof(DIDEVICEOBJECTDATA) || !count)
        return DIERR_INVALIDPARAM;
    if (!acquired_)
        return DIERR_NOTACQUIRED;
    bool any = *count != 0;
    *count = 0;
    return any ? DIERR_OBJECTNOTFOUND : DI_OK;
}

void Device::queueEvent(DWORD offset, DWORD data)
{
    if (bufferSize_ == 0)
        return;
    // A full buffer keeps what it holds; the next read reports the overflow.
    if (buffer_.size() >= bufferSize_) {
        overflowed_ = true;
        return;
    }
    buffer_.push_back(DIDEVICEOBJECTDATA{offset, data, GetTickCount(), nextSequence()});
}

void Device::mouseMoved(int dx, int dy, int dz)
{
    const int delta[3] = {dx, dy, dz};
    for (int axis = 0; axis < 3; ++axis) {
        if (delta[axis] == 0)
            continue;
        pending_[axis] += delta[axis];
        total_[axis] += delta[axis];
        DWORD value = DWORD(axisMode_ == DIPROPAXISMODE_REL ? delta[axis] : total_[axis]);
        queueEvent(DWORD(axis) * 4, value);
    }
}

void Device::windowDeactivated(HWND window)
{
    if (acquired_ && window == window_ && (cooperation_ & DISCL_FOREGROUND)) {
        Unacquire();
        lost_ = true;
    }
}

void Device::detached()
{
    if (acquired_) {
        Unacquire();
        lost_ = true;
    }
}

void Device::fillKeyboard(BYTE* keys) const { std::memcpy(keys, heldKeys(), 256); }

void Device::fillMouse(DIMOUSESTATE* state)
{
    const LONG* axes = axisMode_ == DIPROPAXISMODE_REL ? pending_ : total_;
    state->lX = axes[0];
    state->lY = axes[1];
    state->lZ = axes[2];
    std::memcpy(state->rgbButtons, heldMouseButtons(), 4);
    std::fill(std::begin(pending_), std::end(pending_), 0);
}

LONG Device::scaled(LONG axis) const
{
    if (rangeMin_ == 0 && rangeMax_ == 65535)
        return axis;
    return LONG(rangeMin_ + (int64_t(axis) * (int64_t(rangeMax_) - rangeMin_)) / 65535);
}

void Device::fillJoystick(DIJOYSTATE2* state) const
{
    std::memset(state, 0, sizeof(*state));
    const input::JoystickState* machine = joystickState(info_.id);
    if (!machine)
        return;
    LONG* axes[input::maxAxes] = {&state->lX, &state->lY, &state->lZ, &state->lRx, &state->lRy, &state->lRz,
        &state->rglSlider[0], &state->rglSlider[1]};
    for (int i = 0; i < input::maxAxes; ++i)
        *axes[i] = scaled(machine->axes[i]);
    std::copy(std::begin(machine->hats), std::end(machine->hats), state->rgdwPOV);
    std::copy(std::begin(machine->buttons), std::end(machine->buttons), state->rgbButtons);
}

}  // namespace platform::dinput
