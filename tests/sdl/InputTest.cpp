// Input on the real sdl backend, headless: key, mouse and button events pushed on SDL's queue
// and SDL virtual joysticks (a flight stick and a game controller) reach the DirectInput
// stand-in and the library's devices through the events the host pumps.
#include "torvik/Input.h"
#include "TestSupport.h"
#include "backend/sdl/SdlHost.h"
#include "console/InputSystem.h"
#include "console/JoystickDevice.h"
#include "console/KeyboardDevice.h"
#include "console/MouseDevice.h"
#include "core/Tracking.h"
#include "platform/dinput.h"
#include "platform/host.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// Feeds made-up SDL events and virtual joystick states to the keyboard, mouse and joystick devices
// and checks what they report. The fixture creates the window and keeps its SDL id, which the push
// helpers stamp on their events. Each test builds an InputSystem on that window, initializes its
// devices, pushes input and calls update before it asks for state. Joysticks are attached before
// the InputSystem is built, and their controls are set directly instead of through pushed events.
class SdlInput : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_STREQ(platform::backendName(), "sdl");
        setConsoleExists(true);
        window = testsupport::makeWindow("SdlInput", 320, 200);
        ASSERT_NE(window, nullptr);
        ASSERT_NE(platform::sdl::windowOf(window), nullptr);
        windowId = SDL_GetWindowID(platform::sdl::windowOf(window));
        // SDL counts the starts of a subsystem, so this one is paired with the SDL_QuitSubSystem
        // in TearDown.
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER), 0) << SDL_GetError();
    }

    void TearDown() override
    {
        for (int index : virtualSticks)
            SDL_JoystickDetachVirtual(index);
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        DestroyWindow(window);
        setConsoleExists(false);
    }

    void pushKey(SDL_Scancode key, bool down)
    {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.windowID = windowId;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = key;
        // The key code follows from the scan code through SDL's current keyboard layout, so
        // callers name only the physical key.
        event.key.keysym.sym = SDL_GetKeyFromScancode(key);
        // A fatal assertion returns from this helper only; the calling test goes on with the
        // failure recorded.
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }

    void pushMotion(int dx, int dy)
    {
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.windowID = windowId;
        // Only the relative movement is filled in; the absolute position stays 0.
        event.motion.xrel = dx;
        event.motion.yrel = dy;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }

    void pushButton(Uint8 button, bool down)
    {
        SDL_Event event{};
        event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.windowID = windowId;
        event.button.button = button;
        event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        ASSERT_EQ(SDL_PushEvent(&event), 1);
    }

    // Attaches a virtual joystick and opens it for setting its controls; its SDL handle.
    SDL_Joystick* attach(SDL_JoystickType type, int axes, int buttons, int hats)
    {
        int index = SDL_JoystickAttachVirtual(type, axes, buttons, hats);
        // ASSERT macros need a function returning void, so failures here are recorded without
        // stopping, and callers must check the handle themselves.
        EXPECT_GE(index, 0) << SDL_GetError();
        virtualSticks.push_back(index);
        // The caller owns the opened handle and closes it with SDL_JoystickClose.
        SDL_Joystick* handle = SDL_JoystickOpen(index);
        EXPECT_NE(handle, nullptr) << SDL_GetError();
        return handle;
    }

    HWND window = nullptr;
    Uint32 windowId = 0;
    std::vector<int> virtualSticks;
};

}  // namespace

TEST_F(SdlInput, KeysReachTheKeyboardAndGetKeyChar)
{
    InputSystem system(nullptr, 0, window);
    ASSERT_TRUE(system.isUsable());
    KeyboardDevice keyboard(&system);
    ASSERT_EQ(keyboard.initialize(), 0);

    pushKey(SDL_SCANCODE_A, true);
    ASSERT_EQ(keyboard.update(), 0);
    EXPECT_EQ(keyboard.isKeyDown(DIK_A), 1);
    // With no Shift held the letter is lower case; the same call gives 'A' below, once an update
    // has seen the left Shift pressed.
    EXPECT_EQ(getKeyChar(DIK_A, 0), 'a');
    pushKey(SDL_SCANCODE_LSHIFT, true);
    pushKey(SDL_SCANCODE_UP, true);
    ASSERT_EQ(keyboard.update(), 0);
    EXPECT_EQ(keyboard.isKeyDown(DIK_UP), 1);
    // wasKeyDown answers for the update before the last one, when the up arrow was not pressed
    // yet.
    EXPECT_EQ(keyboard.wasKeyDown(DIK_UP), 0);
    EXPECT_EQ(getKeyChar(DIK_A, 0), 'A');
    pushKey(SDL_SCANCODE_LSHIFT, false);
    pushKey(SDL_SCANCODE_A, false);
    pushKey(SDL_SCANCODE_UP, false);
    ASSERT_EQ(keyboard.update(), 0);

    // The events of all three updates wait in one queue and come out in the order they were
    // pushed, with the left Shift released before A. The state queries above have not used any of
    // them up.
    const int expected[][2]
        = {{DIK_A, 1}, {DIK_LSHIFT, 1}, {DIK_UP, 1}, {DIK_LSHIFT, 0}, {DIK_A, 0}, {DIK_UP, 0}};
    for (auto [key, down] : expected) {
        int k = -1, pressed = -1;
        ASSERT_EQ(keyboard.getKeyEvent(&k, &pressed), 1);
        EXPECT_EQ(k, key);
        EXPECT_EQ(pressed, down);
    }
}

TEST_F(SdlInput, RelativeMotionAndButtonsReachTheMouse)
{
    InputSystem system(nullptr, 1, window);
    MouseDevice mouse(&system, 0);
    ASSERT_EQ(mouse.initialize(), 0);
    // Both motions count in a single update: 7 + 3 = 10 across and -4 + 0 = -4 down, which takes
    // the mouse from 100, 100 to 110, 96.
    pushMotion(7, -4);
    pushMotion(3, 0);
    pushButton(SDL_BUTTON_RIGHT, true);
    ASSERT_EQ(mouse.update(0, 0, 319, 199), 0);
    EXPECT_EQ(mouse.getX(), 110);
    EXPECT_EQ(mouse.getY(), 96);
    // A pressed button reads as 128, the high bit that DirectInput sets in a button's byte, and
    // not as 1.
    EXPECT_EQ(mouse.isRightDown(), 128);
    pushButton(SDL_BUTTON_RIGHT, false);
    ASSERT_EQ(mouse.update(0, 0, 319, 199), 0);
    EXPECT_EQ(mouse.isRightDown(), 0);
    // The release shows in the current state while the previous update's press is still
    // remembered.
    EXPECT_EQ(mouse.wasRightDown(), 128);
}

TEST_F(SdlInput, VirtualJoysticksByTheirKind)
{
    SDL_Joystick* stick = attach(SDL_JOYSTICK_TYPE_FLIGHT_STICK, 3, 6, 1);
    SDL_Joystick* pad
        = attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
    // attach does not stop the test on failure, so this keeps a null handle from being used below.
    ASSERT_TRUE(stick && pad);

    InputSystem system(nullptr, 1, window);
    ASSERT_EQ(system.getJoystickCount(), 2);
    JoystickDevice flight(&system);
    JoystickDevice gamepad(&system);
    // The joysticks are listed in the order they were attached: 0 is the flight stick, 1 the game
    // controller.
    ASSERT_EQ(flight.initialize(system.getJoystickGuid(0)), 0);
    ASSERT_EQ(gamepad.initialize(system.getJoystickGuid(1)), 0);
    EXPECT_EQ(flight.getType(), 2);
    EXPECT_EQ(flight.getAxisCount(), 3);
    EXPECT_EQ(flight.getButtonCount(), 6);
    EXPECT_EQ(flight.getHatCount(), 1);
    EXPECT_EQ(gamepad.getType(), 3);
    // The controller was attached with 0 hats, so this one is made from its d-pad buttons.
    EXPECT_EQ(gamepad.getHatCount(), 1);  // the d-pad

    // SDL's signed axis range is moved up by 32768 to start at 0: -32768 reads as 0, 32767 as
    // 65535, and the 16384 set on the pad below as 49152.
    SDL_JoystickSetVirtualAxis(stick, 0, -32768);
    SDL_JoystickSetVirtualAxis(stick, 2, 32767);
    SDL_JoystickSetVirtualButton(stick, 5, SDL_PRESSED);
    SDL_JoystickSetVirtualAxis(pad, SDL_CONTROLLER_AXIS_LEFTY, 16384);
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_B, SDL_PRESSED);
    ASSERT_EQ(flight.update(), 0);
    ASSERT_EQ(gamepad.update(), 0);
    EXPECT_EQ(flight.getX(), 0);
    EXPECT_EQ(flight.getZ(), 65535);
    EXPECT_EQ(flight.isButtonDown(5), 1);
    EXPECT_EQ(flight.isButtonDown(4), 0);
    EXPECT_EQ(gamepad.getY(), 16384 + 32768);
    EXPECT_EQ(gamepad.isButtonDown(SDL_CONTROLLER_BUTTON_B), 1);

    // The d-pad reads as hat 0 of the platform's state: right, then right and down.
    IDirectInputDeviceA* raw = nullptr;
    ASSERT_EQ(system.getDirectInput()->CreateDevice(system.getJoystickGuid(1), &raw, nullptr), DI_OK);
    // DirectInput wants the data format and cooperative level set before Acquire, and the device
    // acquired before its state is read. Background access needs no focus, and non-exclusive
    // access lets this second device share the pad with gamepad.
    ASSERT_EQ(raw->SetDataFormat(&c_dfDIJoystick2), DI_OK);
    ASSERT_EQ(raw->SetCooperativeLevel(window, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND), DI_OK);
    ASSERT_EQ(raw->Acquire(), DI_OK);
    DIJOYSTATE2 state{};
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT, SDL_PRESSED);
    ASSERT_EQ(raw->GetDeviceState(sizeof(state), &state), DI_OK);
    // Hat directions are hundredths of a degree clockwise from up: right is 9000, and right with
    // down lies halfway to 18000, at 13500.
    EXPECT_EQ(state.rgdwPOV[0], 9000u);
    SDL_JoystickSetVirtualButton(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_PRESSED);
    ASSERT_EQ(raw->GetDeviceState(sizeof(state), &state), DI_OK);
    EXPECT_EQ(state.rgdwPOV[0], 13500u);
    raw->Release();
    SDL_JoystickClose(stick);
    SDL_JoystickClose(pad);
}
