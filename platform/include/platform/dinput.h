// The DirectInput 5 stand-in: the keyboard, the mouse and the machine's joysticks as devices
// with a data format, a cooperative level, an acquired state, an immediate state and a buffer of
// timestamped events. Records keep the platform's 32-bit layouts (DIDEVCAPS 44 bytes,
// DIDEVICEINSTANCEA 580, DIDEVICEOBJECTDATA 16, DIMOUSESTATE 16, DIJOYSTATE2 272), so they can
// be written out field by field at the platform's offsets.
#pragma once

#include "platform/types.h"

constexpr DWORD DIRECTINPUT_VERSION = 0x0500;

// ---- Results ---------------------------------------------------------------------------------
constexpr HRESULT DI_OK = S_OK;
constexpr HRESULT DI_NOEFFECT = S_FALSE;
constexpr HRESULT DI_BUFFEROVERFLOW = S_FALSE;
constexpr HRESULT DI_POLLEDDEVICE = 2;
constexpr HRESULT DIERR_INVALIDPARAM = E_INVALIDARG;
constexpr HRESULT DIERR_NOINTERFACE = E_NOINTERFACE;
constexpr HRESULT DIERR_GENERIC = E_FAIL;
constexpr HRESULT DIERR_OUTOFMEMORY = E_OUTOFMEMORY;
constexpr HRESULT DIERR_UNSUPPORTED = E_NOTIMPL;
constexpr HRESULT DIERR_INPUTLOST = static_cast<HRESULT>(0x8007001Eu);
constexpr HRESULT DIERR_NOTACQUIRED = static_cast<HRESULT>(0x8007000Cu);
constexpr HRESULT DIERR_OTHERAPPHASPRIO = static_cast<HRESULT>(0x80070005u);
constexpr HRESULT DIERR_ACQUIRED = static_cast<HRESULT>(0x800700AAu);
constexpr HRESULT DIERR_NOTINITIALIZED = static_cast<HRESULT>(0x80070015u);
constexpr HRESULT DIERR_DEVICENOTREG = static_cast<HRESULT>(0x80040154u);
constexpr HRESULT DIERR_OLDDIRECTINPUTVERSION = static_cast<HRESULT>(0x8007047Eu);
constexpr HRESULT DIERR_BETADIRECTINPUTVERSION = static_cast<HRESULT>(0x80070481u);
constexpr HRESULT DIERR_NOTBUFFERED = static_cast<HRESULT>(0x80040207u);
constexpr HRESULT DIERR_OBJECTNOTFOUND = static_cast<HRESULT>(0x80070002u);

// ---- Device types (low byte the type, next byte the subtype) --------------------------------
constexpr DWORD DIDEVTYPE_DEVICE = 1;
constexpr DWORD DIDEVTYPE_MOUSE = 2;
constexpr DWORD DIDEVTYPE_KEYBOARD = 3;
constexpr DWORD DIDEVTYPE_JOYSTICK = 4;
constexpr DWORD DIDEVTYPE_HID = 0x00010000;

constexpr DWORD DIDEVTYPEMOUSE_TRADITIONAL = 2;
constexpr DWORD DIDEVTYPEKEYBOARD_PCENH = 4;
constexpr DWORD DIDEVTYPEJOYSTICK_UNKNOWN = 1;
constexpr DWORD DIDEVTYPEJOYSTICK_TRADITIONAL = 2;
constexpr DWORD DIDEVTYPEJOYSTICK_FLIGHTSTICK = 3;
constexpr DWORD DIDEVTYPEJOYSTICK_GAMEPAD = 4;
constexpr DWORD DIDEVTYPEJOYSTICK_RUDDER = 5;
constexpr DWORD DIDEVTYPEJOYSTICK_WHEEL = 6;
constexpr DWORD DIDEVTYPEJOYSTICK_HEADTRACKER = 7;

constexpr DWORD GET_DIDEVICE_TYPE(DWORD devType) { return devType & 0xFF; }
constexpr DWORD GET_DIDEVICE_SUBTYPE(DWORD devType) { return (devType >> 8) & 0xFF; }

// ---- Flags -----------------------------------------------------------------------------------
constexpr DWORD DIEDFL_ALLDEVICES = 0x00000000;
constexpr DWORD DIEDFL_ATTACHEDONLY = 0x00000001;
constexpr BOOL DIENUM_STOP = 0;
constexpr BOOL DIENUM_CONTINUE = 1;

constexpr DWORD DISCL_EXCLUSIVE = 0x00000001;
constexpr DWORD DISCL_NONEXCLUSIVE = 0x00000002;
constexpr DWORD DISCL_FOREGROUND = 0x00000004;
constexpr DWORD DISCL_BACKGROUND = 0x00000008;

constexpr DWORD DIDC_ATTACHED = 0x00000001;
constexpr DWORD DIDC_POLLEDDEVICE = 0x00000002;

constexpr DWORD DIGDD_PEEK = 0x00000001;

constexpr DWORD DIPH_DEVICE = 0;
constexpr DWORD DIPH_BYOFFSET = 1;
constexpr DWORD DIPROPAXISMODE_ABS = 0;
constexpr DWORD DIPROPAXISMODE_REL = 1;

constexpr DWORD DIDF_ABSAXIS = 0x00000001;
constexpr DWORD DIDF_RELAXIS = 0x00000002;

// ---- Records ---------------------------------------------------------------------------------
// Device capabilities (44 bytes).
struct DIDEVCAPS {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwDevType;
    DWORD dwAxes;
    DWORD dwButtons;
    DWORD dwPOVs;
    DWORD dwFFSamplePeriod;
    DWORD dwFFMinTimeResolution;
    DWORD dwFirmwareRevision;
    DWORD dwHardwareRevision;
    DWORD dwFFDriverVersion;
};
constexpr DWORD DIDEVCAPS_SIZE = 44;

// A device as enumerated (580 bytes).
struct DIDEVICEINSTANCEA {
    DWORD dwSize;
    GUID guidInstance;
    GUID guidProduct;
    DWORD dwDevType;
    char tszInstanceName[260];
    char tszProductName[260];
    GUID guidFFDriver;
    WORD wUsagePage;
    WORD wUsage;
};
constexpr DWORD DIDEVICEINSTANCEA_SIZE = 580;

// One buffered event (16 bytes): the offset of the object in the data format, its new value,
// the millisecond clock and a sequence number shared by all devices.
struct DIDEVICEOBJECTDATA {
    DWORD dwOfs;
    DWORD dwData;
    DWORD dwTimeStamp;
    DWORD dwSequence;
};

struct DIPROPHEADER {
    DWORD dwSize;
    DWORD dwHeaderSize;
    DWORD dwObj;
    DWORD dwHow;
};
struct DIPROPDWORD {
    DIPROPHEADER diph;
    DWORD dwData;
};
struct DIPROPRANGE {
    DIPROPHEADER diph;
    LONG lMin;
    LONG lMax;
};

// The standard mouse state (16 bytes): x, y and wheel, relative or absolute as the axis mode
// says, and four buttons (bit 7 held).
struct DIMOUSESTATE {
    LONG lX;
    LONG lY;
    LONG lZ;
    BYTE rgbButtons[4];
};
constexpr DWORD DIMOFS_X = 0;
constexpr DWORD DIMOFS_Y = 4;
constexpr DWORD DIMOFS_Z = 8;
constexpr DWORD DIMOFS_BUTTON0 = 12;
constexpr DWORD DIMOFS_BUTTON1 = 13;
constexpr DWORD DIMOFS_BUTTON2 = 14;
constexpr DWORD DIMOFS_BUTTON3 = 15;

// The extended joystick state (272 bytes). Axes range over 0 … 65535 (centre 32767 or 32768);
// a hat reads hundredths of a degree clockwise from north, 0xFFFFFFFF when centred.
struct DIJOYSTATE2 {
    LONG lX, lY, lZ;
    LONG lRx, lRy, lRz;
    LONG rglSlider[2];
    DWORD rgdwPOV[4];
    BYTE rgbButtons[128];
    LONG lVX, lVY, lVZ;
    LONG lVRx, lVRy, lVRz;
    LONG rglVSlider[2];
    LONG lAX, lAY, lAZ;
    LONG lARx, lARy, lARz;
    LONG rglASlider[2];
    LONG lFX, lFY, lFZ;
    LONG lFRx, lFRy, lFRz;
    LONG rglFSlider[2];
};

// A data format: what GetDeviceState fills. The stand-in offers the three standard formats
// below and nothing else.
struct DIOBJECTDATAFORMAT {
    const GUID* pguid;
    DWORD dwOfs;
    DWORD dwType;
    DWORD dwFlags;
};
struct DIDATAFORMAT {
    DWORD dwSize;
    DWORD dwObjSize;
    DWORD dwFlags;
    DWORD dwDataSize;
    DWORD dwNumObjs;
    const DIOBJECTDATAFORMAT* rgodf;
};
PLATFORM_API extern const DIDATAFORMAT c_dfDIKeyboard;  // 256 key bytes, indexed by key code
PLATFORM_API extern const DIDATAFORMAT c_dfDIMouse;  // DIMOUSESTATE
PLATFORM_API extern const DIDATAFORMAT c_dfDIJoystick2;  // DIJOYSTATE2

// ---- Identifiers -----------------------------------------------------------------------------
PLATFORM_API extern const GUID GUID_SysKeyboard;
PLATFORM_API extern const GUID GUID_SysMouse;
PLATFORM_API extern const GUID GUID_Joystick;  // the product of joysticks without one of their own
PLATFORM_API extern const IID IID_IDirectInputA;
PLATFORM_API extern const IID IID_IDirectInputDeviceA;
PLATFORM_API extern const IID IID_IDirectInputDevice2A;
// Properties (SetProperty, GetProperty).
PLATFORM_API extern const GUID DIPROP_BUFFERSIZE;  // DIPROPDWORD: events the buffer holds
PLATFORM_API extern const GUID DIPROP_AXISMODE;  // DIPROPDWORD: DIPROPAXISMODE_ABS or _REL
PLATFORM_API extern const GUID DIPROP_RANGE;  // DIPROPRANGE of the axes (joysticks)

// ---- Key codes (PC scan codes) ---------------------------------------------------------------
constexpr int DIK_ESCAPE = 0x01;
constexpr int DIK_1 = 0x02;
constexpr int DIK_2 = 0x03;
constexpr int DIK_3 = 0x04;
constexpr int DIK_4 = 0x05;
constexpr int DIK_5 = 0x06;
constexpr int DIK_6 = 0x07;
constexpr int DIK_7 = 0x08;
constexpr int DIK_8 = 0x09;
constexpr int DIK_9 = 0x0A;
constexpr int DIK_0 = 0x0B;
constexpr int DIK_MINUS = 0x0C;
constexpr int DIK_EQUALS = 0x0D;
constexpr int DIK_BACK = 0x0E;
constexpr int DIK_TAB = 0x0F;
constexpr int DIK_Q = 0x10;
constexpr int DIK_W = 0x11;
constexpr int DIK_E = 0x12;
constexpr int DIK_R = 0x13;
constexpr int DIK_P = 0x19;
constexpr int DIK_RETURN = 0x1C;
constexpr int DIK_LCONTROL = 0x1D;
constexpr int DIK_A = 0x1E;
constexpr int DIK_S = 0x1F;
constexpr int DIK_D = 0x20;
constexpr int DIK_L = 0x26;
constexpr int DIK_SEMICOLON = 0x27;
constexpr int DIK_LSHIFT = 0x2A;
constexpr int DIK_Z = 0x2C;
constexpr int DIK_X = 0x2D;
constexpr int DIK_C = 0x2E;
constexpr int DIK_M = 0x32;
constexpr int DIK_COMMA = 0x33;
constexpr int DIK_PERIOD = 0x34;
constexpr int DIK_SLASH = 0x35;
constexpr int DIK_RSHIFT = 0x36;
constexpr int DIK_LMENU = 0x38;
constexpr int DIK_SPACE = 0x39;
constexpr int DIK_CAPITAL = 0x3A;
constexpr int DIK_F1 = 0x3B;
constexpr int DIK_F10 = 0x44;
constexpr int DIK_NUMPAD0 = 0x52;
constexpr int DIK_F11 = 0x57;
constexpr int DIK_F12 = 0x58;
constexpr int DIK_NUMPADENTER = 0x9C;
constexpr int DIK_RCONTROL = 0x9D;
constexpr int DIK_RMENU = 0xB8;
constexpr int DIK_HOME = 0xC7;
constexpr int DIK_UP = 0xC8;
constexpr int DIK_PRIOR = 0xC9;
constexpr int DIK_LEFT = 0xCB;
constexpr int DIK_RIGHT = 0xCD;
constexpr int DIK_END = 0xCF;
constexpr int DIK_DOWN = 0xD0;
constexpr int DIK_NEXT = 0xD1;
constexpr int DIK_INSERT = 0xD2;
constexpr int DIK_DELETE = 0xD3;

// ---- Interfaces ------------------------------------------------------------------------------
// A device of DirectInput 5: set the data format and cooperative level, then acquire it and read
// its immediate state or its buffered events. A device taken away (its window left the
// foreground) answers DIERR_INPUTLOST once, then DIERR_NOTACQUIRED until acquired again.
struct IDirectInputDeviceA : IUnknown {
    // Fills `caps` (dwSize must be 44).
    virtual HRESULT GetCapabilities(DIDEVCAPS* caps) = 0;
    virtual HRESULT GetProperty(REFGUID property, DIPROPHEADER* header) = 0;
    // Buffer size and axis mode (whole device only; not while acquired), axis range.
    virtual HRESULT SetProperty(REFGUID property, const DIPROPHEADER* header) = 0;
    // Starts delivering input (S_FALSE when acquired already); DIERR_OTHERAPPHASPRIO while a
    // foreground device's window is inactive or another holds the device exclusively.
    virtual HRESULT Acquire() = 0;
    virtual HRESULT Unacquire() = 0;
    // Copies the immediate state in the data format (size must be the format's).
    virtual HRESULT GetDeviceState(DWORD size, LPVOID data) = 0;
    // Takes up to *count buffered events (oldest first; with DIGDD_PEEK leaves them); *count
    // becomes the number taken. Null records with *count INFINITE flush. DI_BUFFEROVERFLOW
    // when events were dropped since the last read because the buffer was full.
    virtual HRESULT GetDeviceData(DWORD recordSize, DIDEVICEOBJECTDATA* records, DWORD* count, DWORD flags)
        = 0;
    virtual HRESULT SetDataFormat(const DIDATAFORMAT* format) = 0;
    // DISCL_EXCLUSIVE or _NONEXCLUSIVE with DISCL_FOREGROUND or _BACKGROUND, for a top-level
    // window (foreground levels need one).
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
    // Fills the instance record (dwSize must be 580).
    virtual HRESULT GetDeviceInfo(DIDEVICEINSTANCEA* instance) = 0;
};

// The second device interface adds polling and output.
struct IDirectInputDevice2A : IDirectInputDeviceA {
    // Reads a polled device's hardware into its state; DI_NOEFFECT for other devices.
    virtual HRESULT Poll() = 0;
    // Output to the device; none of the stand-in's devices has output objects (*count 0).
    virtual HRESULT SendDeviceData(
        DWORD recordSize, const DIDEVICEOBJECTDATA* records, DWORD* count, DWORD flags)
        = 0;
};

using LPDIENUMDEVICESCALLBACKA = BOOL (*)(const DIDEVICEINSTANCEA* instance, LPVOID context);

struct IDirectInputA : IUnknown {
    // A device for GUID_SysKeyboard, GUID_SysMouse or an enumerated instance; outer must be null.
    virtual HRESULT CreateDevice(REFGUID instance, IDirectInputDeviceA** device, IUnknown* outer) = 0;
    // Calls back once per device of the type (0: all; low byte of a DIDEVTYPE_*), in order:
    // keyboard, mouse, then the joysticks.
    virtual HRESULT EnumDevices(DWORD devType, LPDIENUMDEVICESCALLBACKA callback, LPVOID context, DWORD flags)
        = 0;
    // DI_OK when the device is attached, DI_NOEFFECT when it is not.
    virtual HRESULT GetDeviceStatus(REFGUID instance) = 0;
};

using LPDIRECTINPUTA = IDirectInputA*;
using LPDIRECTINPUTDEVICEA = IDirectInputDeviceA*;
using LPDIRECTINPUTDEVICE2A = IDirectInputDevice2A*;

// The DirectInput object for a program; version 0x300 to 0x500; outer must be null.
PLATFORM_API HRESULT DirectInputCreateA(
    HINSTANCE instance, DWORD version, IDirectInputA** directInput, IUnknown* outer);
