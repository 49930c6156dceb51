// The DirectInput stand-in: creation and versions, enumeration, record layouts, cooperative
// levels, acquiring and losing devices, immediate states, buffered events and overflow.
#include "DinputFixture.h"

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace input = platform::testing::input;

namespace {

// Holds copies of the record's fields, with the name in a std::string, so the entries stay usable
// after the enumeration has ended.
struct Listed {
    GUID instance;
    DWORD devType;
    std::string name;
};

// `context` must point to a std::vector<Listed>, which is what the tests pass as EnumDevices'
// third argument. Records are appended in callback order, so an index in the vector is a position
// in the enumeration.
BOOL collect(const DIDEVICEINSTANCEA* record, LPVOID context)
{
    static_cast<std::vector<Listed>*>(context)->push_back(
        {record->guidInstance, record->dwDevType, record->tszInstanceName});
    // DIENUM_STOP would end the enumeration after the first device, and the size checks in the
    // tests would fail.
    return DIENUM_CONTINUE;
}

}  // namespace

TEST(DinputLayout, RecordsKeepThePlatformSizesAndOffsets)
{
    EXPECT_EQ(sizeof(DIDEVCAPS), 44u);
    // The sum of the members: 4 for dwSize, two GUIDs of 16, 4 for dwDevType, two names of 260, a
    // GUID of 16 and two WORDs. That puts guidProduct at 4 + 16 = 20, tszProductName at 40 + 260 =
    // 300 and wUsage at 578.
    EXPECT_EQ(sizeof(DIDEVICEINSTANCEA), 580u);
    EXPECT_EQ(offsetof(DIDEVICEINSTANCEA, guidProduct), 20u);
    EXPECT_EQ(offsetof(DIDEVICEINSTANCEA, dwDevType), 36u);
    EXPECT_EQ(offsetof(DIDEVICEINSTANCEA, tszProductName), 300u);
    EXPECT_EQ(offsetof(DIDEVICEINSTANCEA, wUsage), 578u);
    EXPECT_EQ(sizeof(DIDEVICEOBJECTDATA), 16u);
    EXPECT_EQ(sizeof(DIMOUSESTATE), 16u);
    // Six axes take 24 bytes, two sliders 8, four hats 16 and 128 buttons 128, so lVX starts at
    // 176. The event offsets checked in the joystick test rest on the same layout.
    EXPECT_EQ(sizeof(DIJOYSTATE2), 272u);
    EXPECT_EQ(offsetof(DIJOYSTATE2, rglSlider), 24u);
    EXPECT_EQ(offsetof(DIJOYSTATE2, lVX), 176u);
    EXPECT_EQ(c_dfDIKeyboard.dwDataSize, 256u);
    EXPECT_EQ(c_dfDIJoystick2.dwDataSize, 272u);
}

// A refused version must leave the output pointer null. 0x0600 is refused as too new and 0x0200 as
// too old, while 0x0300 is accepted.
TEST(DinputCreate, VersionsAndFaults)
{
    platform::testing::useVirtualMachine();
    IDirectInputA* di = nullptr;
    EXPECT_EQ(DirectInputCreateA(nullptr, 0x0600, &di, nullptr), DIERR_OLDDIRECTINPUTVERSION);
    EXPECT_EQ(di, nullptr);
    EXPECT_EQ(DirectInputCreateA(nullptr, 0x0200, &di, nullptr), DIERR_BETADIRECTINPUTVERSION);
    // The fault is used up by the one call that follows it, so the creation after that succeeds.
    platform::testing::failNext("DirectInputCreateA", DIERR_GENERIC);
    EXPECT_EQ(DirectInputCreateA(nullptr, 0x0500, &di, nullptr), DIERR_GENERIC);
    ASSERT_EQ(DirectInputCreateA(nullptr, 0x0300, &di, nullptr), DI_OK);
    // Release returns the references left, so zero shows that creation handed out exactly one.
    EXPECT_EQ(di->Release(), 0u);
}

TEST_F(DinputFixture, EnumeratesKeyboardMouseThenJoysticksWithTheirKinds)
{
    input::JoystickSettings pad;
    pad.name = "Pad";
    pad.subtype = DIDEVTYPEJOYSTICK_GAMEPAD;
    input::attachJoystick(pad);
    input::JoystickSettings broken;
    broken.name = "Broken";
    // The joystick still appears in the enumeration, but CreateDevice on its instance fails.
    broken.opens = false;
    input::attachJoystick(broken);

    std::vector<Listed> all;
    // Device type 0 asks for every kind; the second enumeration below narrows the list to
    // joysticks.
    ASSERT_EQ(directInput->EnumDevices(0, collect, &all, DIEDFL_ATTACHEDONLY), DI_OK);
    // Keyboard, mouse and the two joysticks. This is an ASSERT because the indexing below would
    // read past the end of a shorter list.
    ASSERT_EQ(all.size(), 4u);
    EXPECT_TRUE(all[0].instance == GUID_SysKeyboard);
    EXPECT_EQ(GET_DIDEVICE_TYPE(all[0].devType), DIDEVTYPE_KEYBOARD);
    EXPECT_TRUE(all[1].instance == GUID_SysMouse);
    EXPECT_EQ(GET_DIDEVICE_TYPE(all[1].devType), DIDEVTYPE_MOUSE);
    EXPECT_EQ(all[2].name, "Pad");
    EXPECT_EQ(all[2].devType & 0x0F, DIDEVTYPE_JOYSTICK);
    // One dwDevType value carries both kinds: the type in its low byte and the subtype in the byte
    // above.
    EXPECT_EQ(GET_DIDEVICE_SUBTYPE(all[2].devType), DIDEVTYPEJOYSTICK_GAMEPAD);
    EXPECT_EQ(all[3].name, "Broken");

    std::vector<Listed> sticks;
    ASSERT_EQ(directInput->EnumDevices(DIDEVTYPE_JOYSTICK, collect, &sticks, DIEDFL_ATTACHEDONLY), DI_OK);
    ASSERT_EQ(sticks.size(), 2u);

    // Listed, but it will not open.
    IDirectInputDeviceA* device = nullptr;
    EXPECT_EQ(directInput->CreateDevice(sticks[1].instance, &device, nullptr), DIERR_GENERIC);
    EXPECT_EQ(device, nullptr);
    // Joysticks open by the instance GUID their enumeration reported; the general GUID_Joystick is
    // not registered as a device even with two joysticks attached.
    EXPECT_EQ(directInput->CreateDevice(GUID_Joystick, &device, nullptr), DIERR_DEVICENOTREG);
    // create() also asks for the version 2 interface, so this covers the QueryInterface step for a
    // joystick.
    IDirectInputDevice2A* opened = create(sticks[0].instance);
    ASSERT_NE(opened, nullptr);
    opened->Release();
}

TEST_F(DinputFixture, CapabilitiesAndInstanceRecord)
{
    input::JoystickSettings wheel;
    wheel.name = "Wheel";
    wheel.subtype = DIDEVTYPEJOYSTICK_WHEEL;
    wheel.axes = 3;
    wheel.buttons = 12;
    wheel.hats = 1;
    input::attachJoystick(wheel);
    std::vector<Listed> sticks;
    // The instance GUID has to come from an enumeration, because attachJoystick's settings carry
    // none.
    directInput->EnumDevices(DIDEVTYPE_JOYSTICK, collect, &sticks, DIEDFL_ATTACHEDONLY);
    ASSERT_EQ(sticks.size(), 1u);
    IDirectInputDevice2A* joystick = create(sticks[0].instance);
    ASSERT_NE(joystick, nullptr);

    DIDEVCAPS caps{};
    EXPECT_EQ(joystick->GetCapabilities(&caps), DIERR_INVALIDPARAM);  // dwSize unset
    caps.dwSize = DIDEVCAPS_SIZE;
    ASSERT_EQ(joystick->GetCapabilities(&caps), DI_OK);
    EXPECT_EQ(caps.dwAxes, 3u);
    EXPECT_EQ(caps.dwButtons, 12u);
    EXPECT_EQ(caps.dwPOVs, 1u);
    EXPECT_EQ(GET_DIDEVICE_SUBTYPE(caps.dwDevType), DIDEVTYPEJOYSTICK_WHEEL);
    EXPECT_TRUE(caps.dwFlags & DIDC_ATTACHED);

    DIDEVICEINSTANCEA record{};
    record.dwSize = DIDEVICEINSTANCEA_SIZE;
    ASSERT_EQ(joystick->GetDeviceInfo(&record), DI_OK);
    EXPECT_TRUE(record.guidInstance == sticks[0].instance);
    EXPECT_STREQ(record.tszInstanceName, "Wheel");
    joystick->Release();

    IDirectInputDevice2A* keyboard = create(GUID_SysKeyboard);
    ASSERT_NE(keyboard, nullptr);
    // `record` is reused: its dwSize is still set from the joystick's call, and the name and GUIDs
    // are overwritten.
    ASSERT_EQ(keyboard->GetDeviceInfo(&record), DI_OK);
    EXPECT_STREQ(record.tszInstanceName, "Keyboard");
    // For the system keyboard, the product GUID is the same as the instance GUID.
    EXPECT_TRUE(record.guidProduct == GUID_SysKeyboard);
    keyboard->Release();
}

TEST_F(DinputFixture, CooperativeLevelsAndFormatsAreChecked)
{
    IDirectInputDevice2A* keyboard = create(GUID_SysKeyboard);
    ASSERT_NE(keyboard, nullptr);
    // A valid level has exactly one of exclusive and non-exclusive, and exactly one of foreground
    // and background. A null window passes with non-exclusive background but not with
    // non-exclusive foreground. Exclusive background is well formed, yet answers
    // DIERR_UNSUPPORTED. The order matters: the last row leaves the keyboard non-exclusive in the
    // foreground, which is the level Acquire uses below.
    struct Case {
        HWND window;
        DWORD flags;
        HRESULT expected;
    } cases[] = {
        {window, DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE | DISCL_FOREGROUND, DIERR_INVALIDPARAM},
        {window, DISCL_NONEXCLUSIVE, DIERR_INVALIDPARAM},
        {window, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND | DISCL_BACKGROUND, DIERR_INVALIDPARAM},
        {nullptr, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND, DIERR_INVALIDPARAM},
        {window, DISCL_EXCLUSIVE | DISCL_BACKGROUND, DIERR_UNSUPPORTED},
        {nullptr, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND, DI_OK},
        {window, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND, DI_OK},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keyboard->SetCooperativeLevel(c.window, c.flags), c.expected) << std::hex << c.flags;

    // No format yet: nothing to acquire.
    EXPECT_EQ(keyboard->Acquire(), DIERR_INVALIDPARAM);
    // The mouse format asks for axes, which a keyboard does not have. The right format has to be
    // set before Acquire can succeed.
    EXPECT_EQ(keyboard->SetDataFormat(&c_dfDIMouse), DIERR_INVALIDPARAM);
    ASSERT_EQ(keyboard->SetDataFormat(&c_dfDIKeyboard), DI_OK);
    ASSERT_EQ(keyboard->Acquire(), DI_OK);
    // Acquiring twice is not an error: S_FALSE is a success code that says nothing changed.
    EXPECT_EQ(keyboard->Acquire(), S_FALSE);
    // The buffer size and the data format are fixed while the device is acquired; changing either
    // takes an Unacquire first.
    EXPECT_EQ(setDword(keyboard, DIPROP_BUFFERSIZE, 8), DIERR_ACQUIRED);
    EXPECT_EQ(keyboard->SetDataFormat(&c_dfDIKeyboard), DIERR_ACQUIRED);
    BYTE keys[256];
    // The size must match the data format's 256 bytes exactly, so one byte less is refused.
    EXPECT_EQ(keyboard->GetDeviceState(255, keys), DIERR_INVALIDPARAM);
    EXPECT_EQ(keyboard->GetDeviceState(256, keys), DI_OK);
    EXPECT_EQ(keyboard->Unacquire(), DI_OK);
    EXPECT_EQ(keyboard->GetDeviceState(256, keys), DIERR_NOTACQUIRED);
    keyboard->Release();
}

TEST_F(DinputFixture, KeyboardStateAndBufferedEventsWithOverflow)
{
    // The buffer of four events is deliberately smaller than the five events made below.
    IDirectInputDevice2A* keyboard
        = ready(GUID_SysKeyboard, c_dfDIKeyboard, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND, 4);
    ASSERT_NE(keyboard, nullptr);
    input::pressKey(DIK_A);
    input::pressKey(DIK_A);  // a repeat changes nothing
    input::pressKey(DIK_LSHIFT);
    BYTE keys[256];
    // Reading the immediate state takes nothing from the event buffer: both presses are still
    // there in the buffered reads further down.
    ASSERT_EQ(keyboard->GetDeviceState(256, keys), DI_OK);
    EXPECT_EQ(keys[DIK_A], 0x80);
    EXPECT_EQ(keys[DIK_LSHIFT], 0x80);
    EXPECT_EQ(keys[DIK_Z], 0);
    input::releaseKey(DIK_A);
    input::releaseKey(DIK_LSHIFT);
    input::pressKey(DIK_UP);  // fifth event: the buffer holds four

    DIDEVICEOBJECTDATA records[8];
    // `count` goes in as the room in `records` and comes out as the number of events, so it is set
    // back to 8 before each of these reads.
    DWORD count = 8;
    // DIGDD_PEEK leaves the events and the overflow report in place, which is why the plain read
    // after it gives the same answer and the same four events.
    ASSERT_EQ(
        keyboard->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), records, &count, DIGDD_PEEK), DI_BUFFEROVERFLOW);
    EXPECT_EQ(count, 4u);
    count = 8;
    ASSERT_EQ(keyboard->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), records, &count, 0), DI_BUFFEROVERFLOW);
    ASSERT_EQ(count, 4u);
    // The oldest four events survive in the order they happened: A down, Shift down, A up, Shift
    // up. The repeated press of A made no event, or it would take the second place here.
    const DWORD offsets[] = {DIK_A, DIK_LSHIFT, DIK_A, DIK_LSHIFT};
    const DWORD data[] = {0x80, 0x80, 0, 0};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(records[i].dwOfs, offsets[i]) << i;
        EXPECT_EQ(records[i].dwData & 0x80, data[i]) << i;
        // The first record has no predecessor to compare with; the later ones must carry rising
        // sequence numbers.
        if (i) {
            EXPECT_GT(records[i].dwSequence, records[i - 1].dwSequence);
        }
    }
    // The overflow is reported once; the dropped press of Up is gone.
    count = 8;
    EXPECT_EQ(keyboard->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), records, &count, 0), DI_OK);
    EXPECT_EQ(count, 0u);

    input::pressKey(DIK_DOWN);
    // INFINITE with a null array flushes the buffer: the press of Down is thrown away, so the read
    // that follows finds nothing.
    count = INFINITE;
    EXPECT_EQ(keyboard->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), nullptr, &count, 0), DI_OK);
    count = 8;
    keyboard->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), records, &count, 0);
    EXPECT_EQ(count, 0u);
    // The record size has to be that of DIDEVICEOBJECTDATA, 16 bytes.
    EXPECT_EQ(keyboard->GetDeviceData(12, records, &count, 0), DIERR_INVALIDPARAM);
    keyboard->Release();
}

TEST_F(DinputFixture, UnbufferedDeviceRefusesEventReads)
{
    // Without the last argument ready() sets no buffer size, so the device is acquired and has a
    // format but keeps no events.
    IDirectInputDevice2A* keyboard
        = ready(GUID_SysKeyboard, c_dfDIKeyboard, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
    ASSERT_NE(keyboard, nullptr);
    DIDEVICEOBJECTDATA record;
    DWORD count = 1;
    EXPECT_EQ(keyboard->GetDeviceData(sizeof(record), &record, &count, 0), DIERR_NOTBUFFERED);
    keyboard->Release();
}

TEST_F(DinputFixture, ForegroundDeviceIsLostOnceWhenTheWindowGoesInactive)
{
    IDirectInputDevice2A* keyboard
        = ready(GUID_SysKeyboard, c_dfDIKeyboard, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND, 8);
    // A second device on the same keyboard, at background level, shows that the loss depends on
    // the cooperative level and not on the keyboard.
    IDirectInputDevice2A* background
        = ready(GUID_SysKeyboard, c_dfDIKeyboard, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND);
    ASSERT_NE(keyboard, nullptr);
    ASSERT_NE(background, nullptr);
    BYTE keys[256];
    input::setForeground(window, false);
    // The first read after the window goes inactive reports the loss; from then on the device just
    // counts as not acquired.
    EXPECT_EQ(keyboard->GetDeviceState(256, keys), DIERR_INPUTLOST);
    EXPECT_EQ(keyboard->GetDeviceState(256, keys), DIERR_NOTACQUIRED);
    EXPECT_EQ(keyboard->Acquire(), DIERR_OTHERAPPHASPRIO);
    EXPECT_EQ(background->GetDeviceState(256, keys), DI_OK);

    input::setForeground(window, true);
    // DI_OK rather than S_FALSE shows that the window's return did not acquire the device by
    // itself; the program has to call Acquire again.
    EXPECT_EQ(keyboard->Acquire(), DI_OK);
    input::pressKey(DIK_SPACE);
    ASSERT_EQ(keyboard->GetDeviceState(256, keys), DI_OK);
    EXPECT_EQ(keys[DIK_SPACE], 0x80);

    // The window hears about it too.
    MSG msg;
    bool sawActivate = false;
    // Empties the window's queue and remembers whether WM_ACTIVATEAPP was among the messages.
    while (PeekMessageA(&msg, window, 0, 0, PM_REMOVE))
        sawActivate = sawActivate || msg.message == WM_ACTIVATEAPP;
    EXPECT_TRUE(sawActivate);
    keyboard->Release();
    background->Release();
}

TEST_F(DinputFixture, MouseRelativeAndAbsoluteAxesAndButtons)
{
    IDirectInputDevice2A* mouse = ready(GUID_SysMouse, c_dfDIMouse, DISCL_EXCLUSIVE | DISCL_FOREGROUND, 16);
    ASSERT_NE(mouse, nullptr);
    // Acquiring at exclusive level captures the mouse; Unacquire below lets it go.
    EXPECT_TRUE(input::mouseCaptured());
    input::moveMouse(5, -3);
    input::moveMouse(2, 0);
    input::turnWheel(1);
    input::setMouseButton(1, true);
    DIMOUSESTATE state;
    ASSERT_EQ(mouse->GetDeviceState(sizeof(state), &state), DI_OK);
    // Motions add up between reads: 5 + 2 = 7 across and -3 + 0 = -3 down. One wheel step counts
    // as 120.
    EXPECT_EQ(state.lX, 7);
    EXPECT_EQ(state.lY, -3);
    EXPECT_EQ(state.lZ, 120);
    EXPECT_EQ(state.rgbButtons[0], 0);
    EXPECT_EQ(state.rgbButtons[1], 0x80);
    // Relative motion is what happened since the last read.
    ASSERT_EQ(mouse->GetDeviceState(sizeof(state), &state), DI_OK);
    EXPECT_EQ(state.lX, 0);

    DIDEVICEOBJECTDATA records[8];
    DWORD count = 8;
    ASSERT_EQ(mouse->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), records, &count, 0), DI_OK);
    // The events are X 5, Y -3, X 2, wheel and button 1. The second move has no vertical part and
    // so makes no Y event, which puts the wheel at index 3.
    ASSERT_EQ(count, 5u);
    EXPECT_EQ(records[0].dwOfs, DIMOFS_X);
    // dwData is unsigned, so a motion has to be cast to LONG to get its sign back.
    EXPECT_EQ(LONG(records[0].dwData), 5);
    EXPECT_EQ(records[1].dwOfs, DIMOFS_Y);
    EXPECT_EQ(LONG(records[1].dwData), -3);
    EXPECT_EQ(records[3].dwOfs, DIMOFS_Z);
    EXPECT_EQ(records[4].dwOfs, DIMOFS_BUTTON1);
    EXPECT_EQ(records[4].dwData, 0x80u);

    // A second exclusive user is refused; a non-exclusive one shares.
    IDirectInputDevice2A* other = create(GUID_SysMouse);
    ASSERT_NE(other, nullptr);
    other->SetDataFormat(&c_dfDIMouse);
    other->SetCooperativeLevel(window, DISCL_EXCLUSIVE | DISCL_FOREGROUND);
    EXPECT_EQ(other->Acquire(), DIERR_OTHERAPPHASPRIO);
    other->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
    EXPECT_EQ(other->Acquire(), DI_OK);
    other->Release();

    mouse->Unacquire();
    EXPECT_FALSE(input::mouseCaptured());
    // The axis mode is changed between Unacquire and Acquire. The absolute position includes the
    // motion from before the change: 5 + 2 + 1 = 8 and -3 + 0 + 1 = -2, although the relative
    // reads had already reported part of it.
    ASSERT_EQ(setDword(mouse, DIPROP_AXISMODE, DIPROPAXISMODE_ABS), DI_OK);
    ASSERT_EQ(mouse->Acquire(), DI_OK);
    input::moveMouse(1, 1);
    ASSERT_EQ(mouse->GetDeviceState(sizeof(state), &state), DI_OK);
    EXPECT_EQ(state.lX, 8);  // the sum of every motion the device saw
    EXPECT_EQ(state.lY, -2);
    mouse->Release();
}

TEST_F(DinputFixture, JoystickStateFollowsItsControlsAndItsDetachment)
{
    input::JoystickSettings wanted;
    wanted.axes = 8;
    wanted.buttons = 10;
    wanted.hats = 2;
    // The setters and detachJoystick take this id, while DirectInput knows the joystick by its
    // instance GUID.
    int id = input::attachJoystick(wanted);
    std::vector<Listed> sticks;
    directInput->EnumDevices(DIDEVTYPE_JOYSTICK, collect, &sticks, DIEDFL_ATTACHEDONLY);
    ASSERT_EQ(sticks.size(), 1u);
    IDirectInputDevice2A* joystick
        = ready(sticks[0].instance, c_dfDIJoystick2, DISCL_EXCLUSIVE | DISCL_FOREGROUND, 8);
    ASSERT_NE(joystick, nullptr);
    DIJOYSTATE2 state;
    ASSERT_EQ(joystick->Poll(), DI_OK);
    ASSERT_EQ(joystick->GetDeviceState(sizeof(state), &state), DI_OK);
    EXPECT_EQ(state.lX, 32767);  // a centred stick
    // A hat at rest reports all bits set; otherwise it gives an angle in hundredths of a degree,
    // so 9000 below is 90 degrees.
    EXPECT_EQ(state.rgdwPOV[0], 0xFFFFFFFFu);

    input::setJoystickAxis(id, 0, 0);
    // The first six axes fill lX to lRz, so axis 6 lands in the first slider.
    input::setJoystickAxis(id, 6, 65535);
    input::setJoystickButton(id, 9, true);
    input::setJoystickHat(id, 1, 9000);
    ASSERT_EQ(joystick->GetDeviceState(sizeof(state), &state), DI_OK);
    EXPECT_EQ(state.lX, 0);
    EXPECT_EQ(state.rglSlider[0], 65535);
    EXPECT_EQ(state.rgbButtons[9], 0x80);
    EXPECT_EQ(state.rgdwPOV[1], 9000u);

    DIDEVICEOBJECTDATA records[8];
    DWORD count = 8;
    ASSERT_EQ(joystick->GetDeviceData(sizeof(DIDEVICEOBJECTDATA), records, &count, 0), DI_OK);
    // One event for each setter call, in call order. The offsets are 24 for the slider, 48 + 9 =
    // 57 for button 9 and 32 + 4 = 36 for the second hat, whose values are four bytes each.
    ASSERT_EQ(count, 4u);
    EXPECT_EQ(records[1].dwOfs, DWORD(offsetof(DIJOYSTATE2, rglSlider)));
    EXPECT_EQ(records[2].dwOfs, DWORD(offsetof(DIJOYSTATE2, rgbButtons) + 9));
    EXPECT_EQ(records[3].dwOfs, DWORD(offsetof(DIJOYSTATE2, rgdwPOV) + 4));

    // A range set on the device scales what it reports.
    joystick->Unacquire();
    // dwSize covers the whole record and dwHeaderSize just the header. With DIPH_DEVICE the range
    // applies to the whole device, and dwObj stays zero from the braces.
    DIPROPRANGE range{};
    range.diph.dwSize = sizeof(range);
    range.diph.dwHeaderSize = sizeof(DIPROPHEADER);
    range.diph.dwHow = DIPH_DEVICE;
    range.lMin = -1000;
    range.lMax = 1000;
    ASSERT_EQ(joystick->SetProperty(DIPROP_RANGE, &range.diph), DI_OK);
    ASSERT_EQ(joystick->Acquire(), DI_OK);
    ASSERT_EQ(joystick->GetDeviceState(sizeof(state), &state), DI_OK);
    // The positions set before Unacquire still hold and are now mapped to the new range: 0 becomes
    // -1000 and 65535 becomes 1000.
    EXPECT_EQ(state.lX, -1000);
    EXPECT_EQ(state.rglSlider[0], 1000);

    input::detachJoystick(id);
    EXPECT_EQ(joystick->Poll(), DIERR_INPUTLOST);
    // Acquire cannot bring a detached joystick back: it reports the loss as Poll does.
    EXPECT_EQ(joystick->Acquire(), DIERR_INPUTLOST);
    joystick->Release();
}
