// The DirectInput object: devices for the system keyboard and mouse and for each attached
// joystick, enumerated in that order.
#include "backend/Input.h"
#include "dinput/Device.h"
#include "dinput/InputState.h"
#include "host/Fault.h"
#include "host/Object.h"
#include "platform/dinput.h"
#include "platform/host.h"

#include <cstring>
#include <string>

namespace platform::dinput {

namespace {

// Joystick instances: one GUID per machine joystick id.
GUID joystickInstance(int id)
{
    // Only the first field varies, so id 2 gives 0xA1D30002. Enumeration, creation and the status
    // query must share this mapping, or a GUID handed out by one would be unknown to the others.
    return GUID{0xA1D30000u + DWORD(id), 0x4A59, 0x11D2, {0x9C, 0x1E, 0x00, 0x10, 0x4B, 0x4A, 0x59, 0x00}};
}

DIDEVICEINSTANCEA describe(const GUID& instance, const GUID& product, DWORD devType, const std::string& name)
{
    // Starting from zero keeps both names terminated, since the copies below leave the last
    // character untouched.
    DIDEVICEINSTANCEA record{};
    record.dwSize = DIDEVICEINSTANCEA_SIZE;
    record.guidInstance = instance;
    record.guidProduct = product;
    record.dwDevType = devType;
    std::strncpy(record.tszInstanceName, name.c_str(), sizeof(record.tszInstanceName) - 1);
    std::strncpy(record.tszProductName, name.c_str(), sizeof(record.tszProductName) - 1);
    return record;
}

// Hands out Device objects and describes what can be created. It keeps no state of its own: each
// method that deals with joysticks asks the backend for the list again, so a GUID from an earlier
// enumeration may no longer be found. The devices it creates hold no link back to it.
class DirectInput final : public host::Object<DirectInput, IDirectInputA> {
public:
    static constexpr const char* interfaceName = "IDirectInputA";
    static std::span<const Interface> interfaces()
    {
        static const Interface table[] = {answer<IDirectInputA>(IID_IDirectInputA)};
        return table;
    }

    HRESULT CreateDevice(REFGUID instance, IDirectInputDeviceA** device, IUnknown* outer) override
    {
        // The output pointer is checked and cleared before anything else can fail, so the caller
        // finds null after every later error.
        if (!device)
            return E_POINTER;
        *device = nullptr;
        if (HRESULT fault = fault::take("IDirectInputA::CreateDevice"))
            return fault;
        // Aggregation into an outer object isn't supported.
        if (outer)
            return DIERR_NOINTERFACE;
        if (instance == GUID_SysKeyboard) {
            *device = new Device(DeviceKind::keyboard, instance);
            return DI_OK;
        }
        if (instance == GUID_SysMouse) {
            *device = new Device(DeviceKind::mouse, instance);
            return DI_OK;
        }
        for (const input::JoystickInfo& joystick : input::inputBackend().joysticks()) {
            if (!(joystickInstance(joystick.id) == instance))
                continue;
            // The joystick must be open before its Device exists, because the Device destructor
            // closes it once. If opening fails, no device is made and no use is left counted.
            if (!openJoystick(joystick.id)) {
                log(3, ("The joystick \"" + joystick.name + "\" could not be opened.").c_str());
                return DIERR_GENERIC;
            }
            *device = new Device(DeviceKind::joystick, instance, joystick);
            return DI_OK;
        }
        return DIERR_DEVICENOTREG;
    }

    HRESULT EnumDevices(DWORD devType, LPDIENUMDEVICESCALLBACKA callback, LPVOID context, DWORD) override
    {
        if (HRESULT fault = fault::take("IDirectInputA::EnumDevices"))
            return fault;
        // Only the plain device types are accepted as a filter, with 0 standing for all of them. A
        // value with subtype bits set is above DIDEVTYPE_JOYSTICK and is refused.
        if (!callback || devType > DIDEVTYPE_JOYSTICK)
            return DIERR_INVALIDPARAM;
        auto wanted = [devType](DWORD type) { return devType == 0 || devType == type; };
        // Every device the stand-in lists is attached, so DIEDFL_ATTACHEDONLY changes nothing.
        if (wanted(DIDEVTYPE_KEYBOARD)) {
            // The record lives only for the duration of the callback, so a program that wants to
            // keep the GUID or name must copy it.
            DIDEVICEINSTANCEA record = describe(GUID_SysKeyboard, GUID_SysKeyboard,
                DIDEVTYPE_KEYBOARD | (DIDEVTYPEKEYBOARD_PCENH << 8), "Keyboard");
            // Stopping ends the whole enumeration, including the kinds not reached yet, and still
            // counts as success.
            if (callback(&record, context) == DIENUM_STOP)
                return DI_OK;
        }
        if (wanted(DIDEVTYPE_MOUSE)) {
            DIDEVICEINSTANCEA record = describe(
                GUID_SysMouse, GUID_SysMouse, DIDEVTYPE_MOUSE | (DIDEVTYPEMOUSE_TRADITIONAL << 8), "Mouse");
            if (callback(&record, context) == DIENUM_STOP)
                return DI_OK;
        }
        if (wanted(DIDEVTYPE_JOYSTICK)) {
            for (const input::JoystickInfo& joystick : input::inputBackend().joysticks()) {
                DIDEVICEINSTANCEA record = describe(joystickInstance(joystick.id), joystick.product,
                    DIDEVTYPE_JOYSTICK | (joystick.subtype << 8) | DIDEVTYPE_HID, joystick.name);
                // Returns from the method, not just the loop, and again reports success.
                if (callback(&record, context) == DIENUM_STOP)
                    return DI_OK;
            }
        }
        return DI_OK;
    }

    HRESULT GetDeviceStatus(REFGUID instance) override
    {
        // The system keyboard and mouse count as attached without asking the backend, which
        // matches their unconditional place in EnumDevices.
        if (instance == GUID_SysKeyboard || instance == GUID_SysMouse)
            return DI_OK;
        for (const input::JoystickInfo& joystick : input::inputBackend().joysticks())
            if (joystickInstance(joystick.id) == instance)
                return DI_OK;
        // An instance that isn't attached gives a success code, so callers must compare with DI_OK
        // and not just test for failure.
        return DI_NOEFFECT;
    }

private:
    ~DirectInput() override = default;
};

}  // namespace

}  // namespace platform::dinput

HRESULT DirectInputCreateA(HINSTANCE, DWORD version, IDirectInputA** directInput, IUnknown* outer)
{
    if (!directInput)
        return E_POINTER;
    *directInput = nullptr;
    if (HRESULT fault = platform::fault::take("DirectInputCreateA"))
        return fault;
    if (outer)
        return DIERR_NOINTERFACE;
    // Versions from 0x0300 up to and including DIRECTINPUT_VERSION are accepted. A newer one gets
    // DIERR_OLDDIRECTINPUTVERSION, because it is this side that is too old for the program.
    if (version > DIRECTINPUT_VERSION)
        return DIERR_OLDDIRECTINPUTVERSION;
    if (version < 0x0300)
        return DIERR_BETADIRECTINPUTVERSION;
    *directInput = new platform::dinput::DirectInput();
    return DI_OK;
}
