// The console's input steps: the devices it makes and logs, joysticks counted but not kept when
// they fail, the failures that end construction, the mouse's client size, the pointer drawn on a
// full screen, and the devices released with the console.
#include "ConsoleFixture.h"

#include "TestSupport.h"
#include "torvik/Input.h"

namespace input = platform::testing::input;

namespace {

// Opens consoles on a virtual machine and checks which input devices they end up with, what they
// log and which result a failed construction leaves. Devices and faults are set up through the
// platform's testing hooks before open(), because the console makes its devices while it is being
// constructed. After a failure open() answers null, yet getConsole() still gives the console, and
// the tests read its result and surviving devices there. The fixture also owns a second window,
// with which a test can play another program that wants the mouse.
class ConsoleInputTest : public consoletest::ConsoleFixture {
protected:
    void SetUp() override
    {
        ConsoleFixture::SetUp();
        input::reset();
    }
    void TearDown() override
    {
        // The base teardown comes first, while the window and the virtual devices still exist; the
        // reset of the input state comes last.
        ConsoleFixture::TearDown();
        if (other)
            DestroyWindow(other);
        input::reset();
    }

    // A window of another program, for a device held by someone else.
    HWND otherWindow()
    {
        other = testsupport::makeWindow("OtherProgram", 10, 10, WS_POPUP);
        return other;
    }

    // Stays null unless a test calls otherWindow(); TearDown destroys it.
    HWND other = nullptr;
};

}  // namespace

TEST_F(ConsoleInputTest, DevicesAreMadeAndLoggedInOrder)
{
    input::JoystickSettings pad;
    pad.name = "Pad";
    pad.subtype = DIDEVTYPEJOYSTICK_GAMEPAD;
    input::JoystickSettings broken;
    broken.opens = false;
    // The broken joystick is attached first, so the one that works must move up to number 0
    // instead of keeping its place in the search.
    input::attachJoystick(broken);
    input::attachJoystick(pad);
    Console* console = open(640, 480, 1);
    ASSERT_NE(console, nullptr);
    EXPECT_EQ(console->getResult(), 0);
    ASSERT_NE(console->getKeyboard(), nullptr);
    ASSERT_NE(console->getMouse(), nullptr);
    EXPECT_STREQ(console->getKeyboard()->getName(), "Keyboard");
    EXPECT_STREQ(console->getMouse()->getName(), "Mouse");
    // Two found, the one that opened is number 0.
    EXPECT_EQ(console->getJoystickCount(), 2);
    ASSERT_NE(console->getJoystick(0), nullptr);
    EXPECT_EQ(console->getJoystick(1), nullptr);
    EXPECT_STREQ(console->getJoystick(0)->getName(), "Pad");
    // The type is the device subtype less one: a gamepad is subtype 4, so 3.
    EXPECT_EQ(console->getJoystick(0)->getType(), 3);

    int created = logIndex(" Info: Created DirectInput.");
    int keyboard = logIndex(" Info: Created Keyboard");
    int mouse = logIndex(" Info: Created Mouse");
    int missing = logIndex(" Info: Joystick not available");
    int joystick = logIndex(" Info: Created Joystick");
    int complete = logIndex(" Info: Console Complete");
    // Checking the first index is enough to show that no line is missing: each later index must be
    // greater than the one before it, so none can be negative.
    ASSERT_GE(created, 0);
    EXPECT_LT(created, keyboard);
    EXPECT_LT(keyboard, mouse);
    EXPECT_LT(mouse, missing);
    EXPECT_LT(missing, joystick);
    EXPECT_LT(joystick, complete);
}

TEST_F(ConsoleInputTest, NoDirectInputFailsWithMinusOne)
{
    platform::testing::failNext("DirectInputCreateA", DIERR_GENERIC);
    EXPECT_EQ(open(), nullptr);
    // The failed console is still there to be asked for its result.
    ASSERT_NE(getConsole(), nullptr);
    EXPECT_EQ(getConsole()->getResult(), -1);
    EXPECT_EQ(getConsole()->getKeyboard(), nullptr);
    EXPECT_TRUE(logged("0 Error: Failed to initialize input"));
    EXPECT_FALSE(logged(" Info: Console Complete"));
}

TEST_F(ConsoleInputTest, KeyboardOrMouseFailureIsTheResult)
{
    platform::testing::failNext("IDirectInputDevice2A::SetDataFormat", DIERR_INVALIDPARAM);
    EXPECT_EQ(open(), nullptr);
    EXPECT_EQ(getConsole()->getResult(), DIERR_INVALIDPARAM);
    EXPECT_EQ(getConsole()->getKeyboard(), nullptr);
    // The keyboard is made before the mouse, so its failure ends construction before a mouse
    // exists.
    EXPECT_EQ(getConsole()->getMouse(), nullptr);
    // The HRESULT is logged as a signed decimal: 0x80070057 appears as -2147024809.
    EXPECT_TRUE(logged(std::to_string(DIERR_INVALIDPARAM) + " Error: Failed to create keyboard."));
    DestroyConsole(getConsole());

    // Someone else holds the mouse exclusively: a full-screen console's mouse cannot be acquired.
    IDirectInputA* directInput = nullptr;
    ASSERT_EQ(DirectInputCreateA(nullptr, 0x500, &directInput, nullptr), DI_OK);
    IDirectInputDeviceA* holder = nullptr;
    ASSERT_EQ(directInput->CreateDevice(GUID_SysMouse, &holder, nullptr), DI_OK);
    holder->SetDataFormat(&c_dfDIMouse);
    // DISCL_BACKGROUND lets the holder keep the mouse when the console's window comes to the
    // front; a foreground holder would lose it and the console would succeed.
    ASSERT_EQ(holder->SetCooperativeLevel(otherWindow(), DISCL_EXCLUSIVE | DISCL_BACKGROUND), DI_OK);
    ASSERT_EQ(holder->Acquire(), DI_OK);
    EXPECT_EQ(open(640, 480, 1), nullptr);
    EXPECT_EQ(getConsole()->getResult(), DIERR_OTHERAPPHASPRIO);
    EXPECT_NE(getConsole()->getKeyboard(), nullptr);
    EXPECT_EQ(getConsole()->getMouse(), nullptr);
    EXPECT_TRUE(logged(std::to_string(DIERR_OTHERAPPHASPRIO) + " Error: Failed to create mouse."));
    DestroyConsole(getConsole());
    holder->Release();
    directInput->Release();
}

TEST_F(ConsoleInputTest, WindowedMouseTakesTheClientSizeAndTheSystemPointer)
{
    Console* console = open(640, 480, 0, TORVIK_CONSOLE_FRAMED);
    ASSERT_NE(console, nullptr);
    Mouse* mouse = console->getMouse();
    EXPECT_EQ(setWindowsPointerPosition(639, 479), 0);
    EXPECT_EQ(mouse->getX(), 639);
    // The client area is 640 wide, so 639 is its last column and 640 is already outside. The
    // answer is then 1 and the mouse is parked at (-100, -100).
    EXPECT_EQ(setWindowsPointerPosition(640, 0), 1);
    EXPECT_EQ(mouse->getX(), -100);
    EXPECT_EQ(mouse->getY(), -100);
    DestroyConsole(console);
    EXPECT_EQ(setWindowsPointerPosition(5, 5), 0);  // no console
}

TEST_F(ConsoleInputTest, FullScreenDrawsThePointerOnTheScreen)
{
    Console* console = open(640, 480, 1);
    ASSERT_NE(console, nullptr);
    Screen* screen = console->getScreen();
    Mouse* mouse = console->getMouse();
    EXPECT_EQ(setWindowsPointerPosition(5, 5), 0);  // a full screen reads the device only
    EXPECT_EQ(mouse->getX(), 100);
    // Clearing to 0 gives the transparent pixel a known value to show through.
    screen->clear(0);
    mouse->drawPointerOnScreen();
    ASSERT_EQ(screen->lock(0, 0), 0);
    // Rows are indexed by y and then x. With the mouse at 100, image (0, 0) lands on 99, so the
    // pointer's hot spot is image (1, 1). The pixels are copied out while the lock is held.
    unsigned short tip = screen->getRow(99)[99];  // image (0, 0): black
    unsigned short grey = screen->getRow(100)[99];  // image (0, 1): dark grey
    unsigned short keyed = screen->getRow(99)[100];  // image (1, 0): the key colour, left out
    unsigned short white = screen->getRow(104)[100];  // image (1, 5): white
    screen->unlock();
    EXPECT_EQ(tip, getColor(0, 0, 0));
    EXPECT_EQ(grey, getColor(120, 124, 120));
    EXPECT_EQ(keyed, 0);
    EXPECT_EQ(white, getColor(248, 252, 248));
    // A value other than the cleared 0 proves that the pointer was really drawn.
    EXPECT_NE(white, 0);
}

TEST_F(ConsoleInputTest, DevicesGoWithTheConsole)
{
    Console* console = open(640, 480, 1);
    ASSERT_NE(console, nullptr);
    EXPECT_TRUE(input::mouseCaptured());
    DestroyConsole(console);
    EXPECT_FALSE(input::mouseCaptured());
    // Nobody holds the mouse any more.
    IDirectInputA* directInput = nullptr;
    ASSERT_EQ(DirectInputCreateA(nullptr, 0x500, &directInput, nullptr), DI_OK);
    IDirectInputDeviceA* mouse = nullptr;
    ASSERT_EQ(directInput->CreateDevice(GUID_SysMouse, &mouse, nullptr), DI_OK);
    mouse->SetDataFormat(&c_dfDIMouse);
    ASSERT_EQ(mouse->SetCooperativeLevel(otherWindow(), DISCL_EXCLUSIVE | DISCL_BACKGROUND), DI_OK);
    // An exclusive Acquire would give DIERR_OTHERAPPHASPRIO if the destroyed console still held
    // the mouse.
    EXPECT_EQ(mouse->Acquire(), DI_OK);
    mouse->Release();
    directInput->Release();
}
