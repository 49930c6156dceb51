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

// Looks for another live device that already holds the same machine input exclusively. Keyboards
// compete with keyboards and mice with mice, but two joystick objects clash only when their ids
// match. Devices that aren't acquired are passed over, so asking for an exclusive level reserves
// nothing until Acquire succeeds.
bool heldExclusively(const Device* self)
{
    for (Device* other : devices())
        if (other != self && other->kind() == self->kind() && other->acquired() && other->exclusive()
            && (self->kind() != DeviceKind::joystick || other->joystickId() == self->joystickId()))
            return true;
    return false;
}

// The result points to a static table, so SetDataFormat can keep the pointer without depending on
// the lifetime of the caller's structure.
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

// Accepts the standard table itself or a caller's copy with the same sizes and flags. The object
// list isn't compared.
bool sameFormat(const DIDATAFORMAT* a, const DIDATAFORMAT* b)
{
    return a == b
        || (a->dwSize == b->dwSize && a->dwObjSize == b->dwObjSize && a->dwDataSize == b->dwDataSize
            && a->dwFlags == b->dwFlags);
}

// Accepts a property header only if it addresses the whole device and gives the size of the full
// structure it begins. The casts to DIPROPDWORD and DIPROPRANGE rely on this check having passed.
bool wholeDeviceHeader(const DIPROPHEADER* header, DWORD size)
{
    return header && header->dwSize == size && header->dwHeaderSize == sizeof(DIPROPHEADER)
        && header->dwHow == DIPH_DEVICE && header->dwObj == 0;
}

}  // namespace

Device::Device(DeviceKind kind, const GUID& instance, const input::JoystickInfo& info)
    : deviceKind(kind)
    , instanceGuid(instance)
    , info(info)
{
    // The list holds a plain pointer, so the destructor has to take it out again.
    addDevice(this);
}

Device::~Device()
{
    // The order matters: Unacquire releases a captured mouse while the device still knows its
    // window, then the device leaves the list so that no more input reaches it. Closing the
    // joystick last gives back the use that CreateDevice took with openJoystick.
    Unacquire();
    removeDevice(this);
    if (deviceKind == DeviceKind::joystick)
        closeJoystick(info.id);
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
    // A nonzero result from fault::take ends the call before any argument is checked or any state
    // changes. The other methods that ask it follow the same pattern.
    if (HRESULT fault = fault::take("IDirectInputDevice2A::GetCapabilities"))
        return fault;
    if (!caps || caps->dwSize != DIDEVCAPS_SIZE)
        return DIERR_INVALIDPARAM;
    // The clear also wipes the size the caller filled in, so it is written back.
    std::memset(caps, 0, sizeof(*caps));
    caps->dwSize = DIDEVCAPS_SIZE;
    caps->dwFlags = DIDC_ATTACHED;
    switch (deviceKind) {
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
        // Replaces the flags set above: a joystick that was unplugged loses DIDC_ATTACHED but is
        // still described as polled.
        caps->dwFlags = (joystickAttached(info.id) ? DIDC_ATTACHED : 0) | DIDC_POLLEDDEVICE;
        caps->dwDevType = DIDEVTYPE_JOYSTICK | (info.subtype << 8) | DIDEVTYPE_HID;
        caps->dwAxes = DWORD(info.axes);
        caps->dwButtons = DWORD(info.buttons);
        caps->dwPOVs = DWORD(info.hats);
        break;
    }
    return DI_OK;
}

HRESULT Device::GetProperty(REFGUID property, DIPROPHEADER* header)
{
    if (property == DIPROP_BUFFERSIZE || property == DIPROP_AXISMODE) {
        if (!wholeDeviceHeader(header, sizeof(DIPROPDWORD)))
            return DIERR_INVALIDPARAM;
        // A keyboard has no axes, so there is no mode to report.
        if (property == DIPROP_AXISMODE && deviceKind == DeviceKind::keyboard)
            return DIERR_UNSUPPORTED;
        reinterpret_cast<DIPROPDWORD*>(header)->dwData
            = property == DIPROP_BUFFERSIZE ? bufferSize : axisMode;
        return DI_OK;
    }
    if (property == DIPROP_RANGE) {
        if (deviceKind != DeviceKind::joystick)
            return DIERR_UNSUPPORTED;
        if (!wholeDeviceHeader(header, sizeof(DIPROPRANGE)))
            return DIERR_INVALIDPARAM;
        auto* range = reinterpret_cast<DIPROPRANGE*>(header);
        range->lMin = rangeMin;
        range->lMax = rangeMax;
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
        // Buffer size and axis mode are fixed while the device is held. The range below has no
        // such check, because it is applied afresh at each state read.
        if (acquiredNow)
            return DIERR_ACQUIRED;
        DWORD value = reinterpret_cast<const DIPROPDWORD*>(header)->dwData;
        if (property == DIPROP_BUFFERSIZE) {
            bufferSize = value;
            // Keeps the queue within the new limit by cutting from the back, so the oldest events
            // stay: with five queued and a new size of 3, the last two go. Size 0 empties it and
            // turns buffering off.
            if (buffer.size() > value)
                buffer.resize(value);
            return DI_OK;
        }
        if (deviceKind == DeviceKind::keyboard)
            return DIERR_UNSUPPORTED;
        if (value != DIPROPAXISMODE_ABS && value != DIPROPAXISMODE_REL)
            return DIERR_INVALIDPARAM;
        axisMode = value;
        return DI_OK;
    }
    if (property == DIPROP_RANGE) {
        if (deviceKind != DeviceKind::joystick)
            return DIERR_UNSUPPORTED;
        if (!wholeDeviceHeader(header, sizeof(DIPROPRANGE)))
            return DIERR_INVALIDPARAM;
        const auto* range = reinterpret_cast<const DIPROPRANGE*>(header);
        // Refuses an empty or reversed range, so scaled() can count on a positive span.
        if (range->lMin >= range->lMax)
            return DIERR_INVALIDPARAM;
        rangeMin = range->lMin;
        rangeMax = range->lMax;
        return DI_OK;
    }
    return DIERR_UNSUPPORTED;
}

HRESULT Device::Acquire()
{
    if (HRESULT fault = fault::take("IDirectInputDevice2A::Acquire"))
        return fault;
    if (!dataFormat)
        return DIERR_INVALIDPARAM;
    // A repeated call succeeds without touching the queue or the gathered motion.
    if (acquiredNow)
        return S_FALSE;
    if (deviceKind == DeviceKind::joystick && !joystickAttached(info.id))
        return DIERR_INPUTLOST;
    // A foreground device can be taken only while its window counts as active, which holds for a
    // window until it is reported inactive.
    if ((cooperation & DISCL_FOREGROUND) && !windowActive(cooperativeWindow))
        return DIERR_OTHERAPPHASPRIO;
    // Non-exclusive users share a device; only one may hold it exclusively.
    if (exclusive() && heldExclusively(this))
        return DIERR_OTHERAPPHASPRIO;
    // Each acquisition starts fresh: queued events, the overflow mark, unread relative motion and
    // an unreported loss are dropped. The absolute mouse totals carry on.
    acquiredNow = true;
    lost = false;
    buffer.clear();
    overflowed = false;
    std::fill(std::begin(pending), std::end(pending), 0);
    // Unacquire releases the capture under the same test. The two stay paired because
    // SetCooperativeLevel refuses to change the level or window while the device is held.
    if (deviceKind == DeviceKind::mouse && exclusive())
        input::inputBackend().captureMouse(cooperativeWindow, true);
    return DI_OK;
}

HRESULT Device::Unacquire()
{
    // Calling this on a device that isn't held is harmless, which the destructor relies on.
    if (!acquiredNow)
        return DI_NOEFFECT;
    acquiredNow = false;
    if (deviceKind == DeviceKind::mouse && exclusive())
        input::inputBackend().captureMouse(cooperativeWindow, false);
    return DI_OK;
}

HRESULT Device::readable()
{
    // Pumping comes first, so that input or a loss delivered by it is in place before the checks
    // below.
    input::inputBackend().pump();
    // Tested before acquiredNow because a device that was taken away is also no longer acquired.
    // The first read after the loss returns DIERR_INPUTLOST, and later ones return
    // DIERR_NOTACQUIRED until Acquire succeeds.
    if (lost) {
        lost = false;
        return DIERR_INPUTLOST;
    }
    if (!acquiredNow)
        return DIERR_NOTACQUIRED;
    return DI_OK;
}

HRESULT Device::GetDeviceState(DWORD size, LPVOID data)
{
    if (HRESULT fault = fault::take("IDirectInputDevice2A::GetDeviceState"))
        return fault;
    if (!dataFormat || !data)
        return DIERR_INVALIDPARAM;
    if (HRESULT result = readable(); result != DI_OK)
        return result;
    // The size must match exactly, since the fill functions write the whole structure without
    // checking: 256 bytes for the keyboard, 16 for the mouse and 272 for a joystick.
    if (size != dataFormat->dwDataSize)
        return DIERR_INVALIDPARAM;
    switch (deviceKind) {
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
    if (recordSize != sizeof(DIDEVICEOBJECTDATA) || !count || !dataFormat)
        return DIERR_INVALIDPARAM;
    if (HRESULT result = readable(); result != DI_OK)
        return result;
    // Without a buffer size set through SetProperty no events are kept, so there is nothing to
    // read.
    if (bufferSize == 0)
        return DIERR_NOTBUFFERED;
    // Taken now because the code below may clear the mark. An overflow doesn't stop the read: the
    // events that were kept are still handed out along with this result.
    HRESULT result = overflowed ? DI_BUFFEROVERFLOW : DI_OK;
    bool peek = (flags & DIGDD_PEEK) != 0;
    if (!records) {
        // With no records the call counts what is there, or flushes it all for INFINITE.
        if (*count == INFINITE && !peek) {
            buffer.clear();
            overflowed = false;
            *count = 0;
        } else {
            *count = std::min<DWORD>(*count, DWORD(buffer.size()));
        }
        return result;
    }
    // Hands out the oldest events first. With five queued and room for three, three are copied and
    // removed, two remain and the count becomes 3. A peek copies the same three but leaves the
    // queue and the overflow mark alone.
    DWORD taken = std::min<DWORD>(*count, DWORD(buffer.size()));
    std::copy_n(buffer.begin(), taken, records);
    if (!peek) {
        buffer.erase(buffer.begin(), buffer.begin() + taken);
        overflowed = false;
    }
    *count = taken;
    return result;
}

HRESULT Device::SetDataFormat(const DIDATAFORMAT* format)
{
    if (HRESULT fault = fault::take("IDirectInputDevice2A::SetDataFormat"))
        return fault;
    if (acquiredNow)
        return DIERR_ACQUIRED;
    const DIDATAFORMAT* standard = standardFormat(deviceKind);
    if (!format || !sameFormat(format, standard))
        return DIERR_INVALIDPARAM;
    dataFormat = standard;
    // The mode follows the format, so an axis mode set earlier is overwritten. The mouse format
    // starts relative and the joystick format absolute.
    axisMode = (standard->dwFlags & DIDF_RELAXIS) ? DIPROPAXISMODE_REL : DIPROPAXISMODE_ABS;
    return DI_OK;
}

HRESULT Device::SetCooperativeLevel(HWND window, DWORD flags)
{
    if (HRESULT fault = fault::take("IDirectInputDevice2A::SetCooperativeLevel"))
        return fault;
    bool exclusiveLevel = (flags & DISCL_EXCLUSIVE) != 0;
    bool foreground = (flags & DISCL_FOREGROUND) != 0;
    // Each comparison is true when both flags of a pair are given or neither is, so exactly one of
    // each pair is required. DISCL_EXCLUSIVE alone fails because neither foreground nor background
    // was chosen.
    if (exclusiveLevel == ((flags & DISCL_NONEXCLUSIVE) != 0)
        || foreground == ((flags & DISCL_BACKGROUND) != 0))
        return DIERR_INVALIDPARAM;
    // A shared background device may go without a window. The other levels need a real one for the
    // activity check or the mouse capture.
    if ((exclusiveLevel || foreground) && (!window || !IsWindow(window)))
        return DIERR_INVALIDPARAM;
    if (deviceKind == DeviceKind::keyboard && exclusiveLevel && !foreground)
        return DIERR_UNSUPPORTED;
    if (acquiredNow)
        return DIERR_ACQUIRED;
    cooperation = flags;
    cooperativeWindow = window;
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
    instance->guidInstance = instanceGuid;
    const char* name = "";
    switch (deviceKind) {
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
        instance->guidProduct = info.product;
        instance->dwDevType = DIDEVTYPE_JOYSTICK | (info.subtype << 8) | DIDEVTYPE_HID;
        instance->wUsagePage = 0x01;  // generic desktop
        // These are usages of the HID generic desktop page: 0x05 is a gamepad and 0x04 a joystick,
        // which the remaining subtypes report.
        instance->wUsage = info.subtype == DIDEVTYPEJOYSTICK_GAMEPAD ? 0x05 : 0x04;
        name = info.name.c_str();
        break;
    }
    // Copies at most one character less than the array holds. The structure was cleared above, so
    // a name that is cut short still ends in a zero.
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
    // readable() has already pumped the backend, so a joystick has nothing more to fetch. For the
    // keyboard and mouse polling is accepted but reported as having no effect.
    return deviceKind == DeviceKind::joystick ? DI_OK : DI_NOEFFECT;
}

HRESULT Device::SendDeviceData(DWORD recordSize, const DIDEVICEOBJECTDATA*, DWORD* count, DWORD)
{
    if (recordSize != sizeof(DIDEVICEOBJECTDATA) || !count)
        return DIERR_INVALIDPARAM;
    if (!acquiredNow)
        return DIERR_NOTACQUIRED;
    // No object on these devices takes output, so any records are refused and the count is set to
    // 0 to show that none were sent. An empty request succeeds.
    bool any = *count != 0;
    *count = 0;
    return any ? DIERR_OBJECTNOTFOUND : DI_OK;
}

void Device::queueEvent(DWORD offset, DWORD data)
{
    // An unbuffered device drops the event, but state reads still see the change.
    if (bufferSize == 0)
        return;
    // A full buffer keeps what it holds; the next read reports the overflow.
    if (buffer.size() >= bufferSize) {
        overflowed = true;
        return;
    }
    // The sequence number comes from one counter shared by all devices, so a program can order
    // events from the keyboard and mouse against each other.
    buffer.push_back(DIDEVICEOBJECTDATA{offset, data, GetTickCount(), nextSequence()});
}

// Serves both ways of reading: the sums for state reads and an event per moved axis for buffered
// reads. With a total of 10, a move of 5 queues 5 in relative mode and 15 in absolute mode.
void Device::mouseMoved(int dx, int dy, int dz)
{
    const int delta[3] = {dx, dy, dz};
    for (int axis = 0; axis < 3; ++axis) {
        if (delta[axis] == 0)
            continue;
        pending[axis] += delta[axis];
        total[axis] += delta[axis];
        DWORD value = DWORD(axisMode == DIPROPAXISMODE_REL ? delta[axis] : total[axis]);
        // The axes are consecutive 4-byte fields of DIMOUSESTATE, so X, Y and Z are at offsets 0,
        // 4 and 8.
        queueEvent(DWORD(axis) * 4, value);
    }
}

void Device::windowDeactivated(HWND window)
{
    // Background devices and devices tied to another window keep running.
    if (acquiredNow && window == cooperativeWindow && (cooperation & DISCL_FOREGROUND)) {
        Unacquire();
        lost = true;
    }
}

void Device::detached()
{
    // A device that isn't held gets no loss report; its next Acquire fails on the attached check
    // instead.
    if (acquiredNow) {
        Unacquire();
        lost = true;
    }
}

void Device::fillKeyboard(BYTE* keys) const { std::memcpy(keys, heldKeys(), 256); }

// Reading uses up the relative motion in either axis mode, while the totals are kept. Two relative
// reads with no motion between them therefore give zero the second time.
void Device::fillMouse(DIMOUSESTATE* state)
{
    const LONG* axes = axisMode == DIPROPAXISMODE_REL ? pending : total;
    state->lX = axes[0];
    state->lY = axes[1];
    state->lZ = axes[2];
    std::memcpy(state->rgbButtons, heldMouseButtons(), 4);
    std::fill(std::begin(pending), std::end(pending), 0);
}

// Maps the machine's 0 to 65535 onto the range set by the program. For -1000 to 1000, 0 gives
// -1000, 65535 gives 1000 and 32767 gives -1000 + 999 = -1, as the division drops the fraction.
// The product needs 64 bits because a wide range would overflow a LONG.
LONG Device::scaled(LONG axis) const
{
    if (rangeMin == 0 && rangeMax == 65535)
        return axis;
    return LONG(rangeMin + (int64_t(axis) * (int64_t(rangeMax) - rangeMin)) / 65535);
}

void Device::fillJoystick(DIJOYSTATE2* state) const
{
    std::memset(state, 0, sizeof(*state));
    const input::JoystickState* machine = joystickState(info.id);
    // The caller then gets the cleared state.
    if (!machine)
        return;
    // The order must match the axis numbers used by joystickAxisChanged, which reports axis i at
    // offset i * 4.
    LONG* axes[input::maxAxes] = {&state->lX, &state->lY, &state->lZ, &state->lRx, &state->lRy, &state->lRz,
        &state->rglSlider[0], &state->rglSlider[1]};
    for (int i = 0; i < input::maxAxes; ++i)
        *axes[i] = scaled(machine->axes[i]);
    std::copy(std::begin(machine->hats), std::end(machine->hats), state->rgdwPOV);
    std::copy(std::begin(machine->buttons), std::end(machine->buttons), state->rgbButtons);
}

}  // namespace platform::dinput
