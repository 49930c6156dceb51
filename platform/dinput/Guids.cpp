// The identifiers and standard data formats of the DirectInput stand-in (the platform's own
// values for the system devices and interfaces; the properties and the joystick product are ours).
#include "platform/dinput.h"

#include <cstddef>

const GUID GUID_SysKeyboard = {0x6F1D2B61, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_SysMouse = {0x6F1D2B60, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID GUID_Joystick = {0x6F1D2B70, 0xD5A0, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const IID IID_IDirectInputA = {0x89521360, 0xAA8A, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const IID IID_IDirectInputDeviceA
    = {0x5944E680, 0xC92E, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const IID IID_IDirectInputDevice2A
    = {0x5944E682, 0xC92E, 0x11CF, {0xBF, 0xC7, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

const GUID DIPROP_BUFFERSIZE = {0x00000001, 0x0000, 0x0000, {0x44, 0x49, 0x50, 0x52, 0x4F, 0x50, 0x00, 0x00}};
const GUID DIPROP_AXISMODE = {0x00000002, 0x0000, 0x0000, {0x44, 0x49, 0x50, 0x52, 0x4F, 0x50, 0x00, 0x00}};
const GUID DIPROP_RANGE = {0x00000004, 0x0000, 0x0000, {0x44, 0x49, 0x50, 0x52, 0x4F, 0x50, 0x00, 0x00}};

// The standard formats are told apart by their sizes and flags; the stand-in lists no objects.
const DIDATAFORMAT c_dfDIKeyboard = {24, sizeof(DIOBJECTDATAFORMAT), 0, 256, 0, nullptr};
const DIDATAFORMAT c_dfDIMouse
    = {24, sizeof(DIOBJECTDATAFORMAT), DIDF_RELAXIS, sizeof(DIMOUSESTATE), 0, nullptr};
const DIDATAFORMAT c_dfDIJoystick2
    = {24, sizeof(DIOBJECTDATAFORMAT), DIDF_ABSAXIS, sizeof(DIJOYSTATE2), 0, nullptr};

static_assert(sizeof(DIDEVCAPS) == DIDEVCAPS_SIZE);
static_assert(sizeof(DIDEVICEINSTANCEA) == DIDEVICEINSTANCEA_SIZE);
static_assert(sizeof(DIDEVICEOBJECTDATA) == 16);
static_assert(sizeof(DIMOUSESTATE) == 16);
static_assert(sizeof(DIJOYSTATE2) == 272);
static_assert(offsetof(DIJOYSTATE2, rgdwPOV) == 32 && offsetof(DIJOYSTATE2, rgbButtons) == 48);
static_assert(
    offsetof(DIDEVICEINSTANCEA, tszInstanceName) == 40 && offsetof(DIDEVICEINSTANCEA, guidFFDriver) == 560);
