// The console and its window on the virtual machine: construction and its result codes, the
// window class, placement, styles and size, the title, a second console, refusing window
// procedures, the getters, and destruction with WM_CLOSE to the caller's window procedure.
#include "ConsoleFixture.h"

#include "torvik/FrameTime.h"

#include <cstring>

using namespace consoletest;
namespace vm = platform::testing;

using ConsoleTest = ConsoleFixture;

TEST_F(ConsoleTest, WindowedConsoleHasItsWindowScreenSoundAndTimer)
{
    // The show count is a running counter, so the test compares it with its value before the
    // console opened instead of with a fixed number.
    int cursorBefore = vm::cursorShowCount();
    Console* console = open(640, 480);
    ASSERT_NE(console, nullptr);
    EXPECT_EQ(getConsole(), console);
    EXPECT_EQ(console->getResult(), 0);

    vm::WindowInfo info = vm::window(console->getWindow());
    EXPECT_EQ(info.className, "Torvik");
    EXPECT_EQ(info.style, WS_POPUP | WS_VISIBLE | WS_SYSMENU);
    EXPECT_EQ(info.exStyle, 0u);
    EXPECT_EQ(info.clientWidth, 640);
    EXPECT_EQ(info.clientHeight, 480);
    EXPECT_TRUE(info.visible);
    EXPECT_EQ(vm::cursorShowCount(), cursorBefore - 1) << "the pointer is hidden";

    ASSERT_NE(console->getScreen(), nullptr);
    EXPECT_EQ(console->getScreen()->getWidth(), 640);
    EXPECT_EQ(console->getScreen()->getHeight(), 480);
    EXPECT_EQ(console->getScreen()->getFormatCode(), 0);
    EXPECT_NE(console->getSoundDevice(), nullptr);
    EXPECT_EQ(console->getScreen3D(), nullptr);
    EXPECT_FLOAT_EQ(getFrameTime(), 0.02f);
    EXPECT_TRUE(logged(" Info: Console Complete"));
}

// x is (desktop width - width) / 2, and y is the same with the desktop height capped at 1024. On
// 1600 x 1200 a 640 x 480 window stands at (1600 - 640) / 2 = 480 and (1024 - 480) / 2 = 272, not
// 360. A window taller than the desktop gets a negative y: (400 - 480) / 2 = -40. Full screen is
// placed at 0, 0.
TEST_F(ConsoleTest, PlacementCentresWithinTheFirst1024Lines)
{
    struct Case {
        int desktopWidth, desktopHeight, width, height, fullScreen, flags;
        int x, y;
    };
    const Case cases[] = {
        {1600, 1200, 640, 480, 0, 0, 480, 272},
        {1024, 768, 640, 480, 0, 0, 192, 144},
        {1280, 1024, 800, 600, 0, 0, 240, 212},
        {800, 600, 640, 480, 0, 0, 80, 60},
        {640, 400, 640, 480, 0, 0, 0, -40},
        {1600, 1200, 640, 480, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.desktopWidth) + "x" + std::to_string(c.desktopHeight) + " full "
            + std::to_string(c.fullScreen));
        vm::setDesktop(c.desktopWidth, c.desktopHeight, 16);
        vm::setDisplayResolutions({{640, 480}, {800, 600}});
        Console* console = open(c.width, c.height, c.fullScreen, c.flags);
        ASSERT_NE(console, nullptr);
        vm::WindowInfo info = vm::window(console->getWindow());
        EXPECT_EQ(info.x, c.x);
        EXPECT_EQ(info.y, c.y);
        EXPECT_EQ(info.clientWidth, c.width);
        EXPECT_EQ(info.clientHeight, c.height);
        EXPECT_EQ(info.exStyle, c.fullScreen ? WS_EX_TOPMOST : 0u);
        // Each case needs its console gone before the next, because opening while one exists
        // answers the existing console and the new size would be ignored.
        DestroyConsole(console);
        pump();
    }
}

TEST_F(ConsoleTest, FramedWindowIsSizedSoTheClientAreaIsExact)
{
    Console* console = open(640, 480, 0, TORVIK_CONSOLE_FRAMED);
    ASSERT_NE(console, nullptr);
    vm::WindowInfo info = vm::window(console->getWindow());
    EXPECT_EQ(info.style & ~WS_VISIBLE, WS_OVERLAPPEDWINDOW) << "shown by ShowWindow";
    EXPECT_EQ(info.clientWidth, 640);
    EXPECT_EQ(info.clientHeight, 480);

    // The rectangle holds the last pixel, 639 and 479, instead of the size, which is why 1 is
    // added back when width and height are worked out below.
    RECT frame{0, 0, 639, 479};
    AdjustWindowRectEx(&frame, WS_OVERLAPPEDWINDOW, FALSE, 0);
    EXPECT_EQ(info.width, frame.right - frame.left + 1);
    EXPECT_EQ(info.height, frame.bottom - frame.top + 1);
    EXPECT_GT(info.width, 640) << "the frame adds to the window";
    // Centring goes by the client width, (1600 - 640) / 2 = 480, so the frame does not shift the
    // window.
    EXPECT_EQ(info.x, 480);
}

TEST_F(ConsoleTest, SecondNewConsoleAnswersTheFirstUnchanged)
{
    Console* first = open(640, 480);
    ASSERT_NE(first, nullptr);
    HWND window = first->getWindow();
    Screen* screen = first->getScreen();
    size_t windowsBefore = vm::windows().size();

    // Size, full screen and flags all differ from the first call, so a second console that took
    // effect would show in the checks below.
    Console* second = open(800, 600, 1, TORVIK_CONSOLE_FRAMED);
    EXPECT_EQ(second, first);
    EXPECT_EQ(second->getWindow(), window);
    EXPECT_EQ(second->getScreen(), screen);
    EXPECT_EQ(screen->getWidth(), 640);
    EXPECT_EQ(vm::windows().size(), windowsBefore);
}

// Answering FALSE to WM_NCCREATE makes window creation fail. open() then returns null, yet
// getConsole() still holds the failed console so that its result code can be read; it has to be
// destroyed before another attempt can succeed.
TEST_F(ConsoleTest, RefusedWindowLeavesAFailedConsoleUntilDestroyed)
{
    refusing = true;
    EXPECT_EQ(open(640, 480, 0, 0, refusingProc), nullptr);
    Console* failed = getConsole();
    ASSERT_NE(failed, nullptr);
    EXPECT_EQ(failed->getResult(), TORVIK_CONSOLE_NO_WINDOW);
    EXPECT_EQ(failed->getWindow(), nullptr);
    EXPECT_EQ(failed->getScreen(), nullptr);
    EXPECT_FALSE(logged(" Info: Console Complete"));

    // Asking again answers the failed console the same way.
    EXPECT_EQ(open(640, 480, 0, 0, refusingProc), nullptr);
    EXPECT_EQ(getConsole(), failed);

    DestroyConsole(getConsole());
    EXPECT_EQ(getConsole(), nullptr);

    refusing = false;
    // The same procedure accepts now that `refusing` is off, so only the destroyed console stood
    // in the way.
    Console* fresh = open(640, 480, 0, 0, refusingProc);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->getResult(), 0);
    EXPECT_NE(fresh->getWindow(), nullptr);
}

// The first attempt registers the class with refusingProc. Were that class still there for the
// second attempt, its procedure would refuse again, since `refusing` stays set throughout.
TEST_F(ConsoleTest, RetryAfterDestroyRegistersTheNewWindowProcedure)
{
    refusing = true;
    EXPECT_EQ(open(640, 480, 0, 0, refusingProc), nullptr);
    EXPECT_EQ(getConsole()->getResult(), TORVIK_CONSOLE_NO_WINDOW);
    DestroyConsole(getConsole());

    // Still refusing: only a class made afresh with the corrected procedure gives a window.
    Console* corrected = open(640, 480, 0, 0, acceptingProc);
    ASSERT_NE(corrected, nullptr);
    EXPECT_EQ(corrected->getResult(), 0);
    HWND window = corrected->getWindow();
    DestroyConsole(corrected);
    // Destroying the console only posts WM_CLOSE; the window lives until the queue is delivered.
    pump();
    EXPECT_FALSE(vm::window(window).alive) << "WM_CLOSE still closes the window";
    EXPECT_EQ(
        CreateWindowExA(0, "Torvik", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr)
        << "the class goes with the console";
}

// The program registers "Torvik" before the console does. `refusing` is off, so the console opens
// whichever procedure the class has; the point is that the class is still registered after the
// console has gone, shown by creating one more window from it.
TEST_F(ConsoleTest, TheProgramsOwnWindowClassIsLeftToIt)
{
    WNDCLASSEXA own{};
    own.cbSize = WNDCLASSEXA_SIZE;
    own.lpfnWndProc = acceptingProc;
    own.lpszClassName = "Torvik";
    ASSERT_NE(RegisterClassExA(&own), 0);
    Console* console = open(640, 480, 0, 0, refusingProc);
    ASSERT_NE(console, nullptr);
    DestroyConsole(console);
    pump();
    HWND later = CreateWindowExA(0, "Torvik", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(later, nullptr);
    // Windows does not unregister a class that still has windows, so this one must go before
    // TearDown removes the class.
    DestroyWindow(later);
}

TEST_F(ConsoleTest, FailedScreenIsLoggedAndKeptAsTheResult)
{
    // Makes the next surface creation fail, so the window exists but the screen cannot be
    // completed. The DirectDraw code itself becomes the console's result and also opens the log
    // line, in decimal.
    vm::failNext("IDirectDraw4::CreateSurface", DDERR_OUTOFMEMORY);
    EXPECT_EQ(open(640, 480), nullptr);
    ASSERT_NE(getConsole(), nullptr);
    EXPECT_EQ(getConsole()->getResult(), DDERR_OUTOFMEMORY);
    EXPECT_NE(getConsole()->getScreen(), nullptr) << "what was made stays owned";
    EXPECT_TRUE(logged(std::to_string(DDERR_OUTOFMEMORY) + " Error: Failed to create screen"));
    EXPECT_EQ(getFrameTime(), 0.0f) << "construction stopped before the timer";
}

TEST_F(ConsoleTest, TitleKeepsAtMost71CharactersAndIsReadOnlyAtCreation)
{
    std::string title(100, 'x');
    // Cycling letters make a cut at the wrong place visible, which a run of one character would
    // show only by its length; the 71st character is 's'.
    for (size_t i = 0; i < title.size(); ++i)
        title[i] = static_cast<char>('a' + i % 26);
    setWindowTitle(title.c_str());
    Console* console = open();
    ASSERT_NE(console, nullptr);
    EXPECT_EQ(vm::window(console->getWindow()).title, title.substr(0, 71));

    // A title set while a console is open waits for the next one, so the current window keeps its
    // 71 characters.
    setWindowTitle("Another title");
    EXPECT_EQ(vm::window(console->getWindow()).title, title.substr(0, 71));
    DestroyConsole(console);
    pump();

    console = open();
    ASSERT_NE(console, nullptr);
    EXPECT_EQ(vm::window(console->getWindow()).title, "Another title");

    // Null counts as an empty title, replacing the one set before.
    setWindowTitle(nullptr);
    DestroyConsole(console);
    pump();
    console = open();
    ASSERT_NE(console, nullptr);
    EXPECT_EQ(vm::window(console->getWindow()).title, "");
}

TEST_F(ConsoleTest, JoysticksOutsideTheListAreNull)
{
    Console* console = open();
    ASSERT_NE(console, nullptr);
    EXPECT_EQ(console->getJoystick(-1), nullptr);
    // The count itself is the first index past the end; with no joysticks this asks for index 0,
    // which must be null too.
    EXPECT_EQ(console->getJoystick(console->getJoystickCount()), nullptr);
    EXPECT_EQ(console->getJoystick(0x7FFFFFFF), nullptr);
}

TEST_F(ConsoleTest, VersionIsZeroPointTwentySeven) { EXPECT_FLOAT_EQ(getVersion(), 0.27f); }

// DestroyConsole clears the console pointer and shows the pointer again at once, but for the
// window it only posts WM_CLOSE. The window therefore outlives the console until pump() delivers
// the message and DefWindowProcA answers it by destroying the window.
TEST_F(ConsoleTest, DestroyPostsCloseToTheCallersWindowProcedure)
{
    int cursorBefore = vm::cursorShowCount();
    Console* console = open();
    ASSERT_NE(console, nullptr);
    HWND window = console->getWindow();
    DestroyConsole(console);
    EXPECT_EQ(getConsole(), nullptr);
    EXPECT_EQ(vm::cursorShowCount(), cursorBefore) << "the pointer is shown again";
    EXPECT_TRUE(vm::window(window).alive) << "the caller's procedure closes the window";

    pump();
    std::vector<UINT> messages = messagesOf(window);
    EXPECT_NE(std::find(messages.begin(), messages.end(), WM_CLOSE), messages.end());
    EXPECT_FALSE(vm::window(window).alive);

    int releasing = logIndex(" Info: Releasing Primary buffer.");
    // logIndex gives -1 for a missing line, so this check keeps an absent first line from passing
    // as an earlier one; an absent second line fails the next check.
    EXPECT_GE(releasing, 0);
    EXPECT_LT(releasing, logIndex(" Info: Screen Done."));
}

// A null argument destroys nothing but still resets getConsole(). TearDown then finds no console
// to end, so the test must hold on to its own pointer.
TEST_F(ConsoleTest, DestroyWithNullStillClearsTheConsolePointer)
{
    Console* console = open();
    ASSERT_NE(console, nullptr);
    DestroyConsole(nullptr);
    EXPECT_EQ(getConsole(), nullptr);
    // The console itself was not destroyed: end it here so nothing leaks.
    delete static_cast<ConsoleImpl*>(console);
}

TEST_F(ConsoleTest, DestroyingAStalePointerTwiceIsHarmless)
{
    Console* console = open();
    ASSERT_NE(console, nullptr);
    DestroyConsole(console);
    // getConsole() is already null here, so the argument no longer matches a current console; the
    // call must neither crash nor bring one back.
    DestroyConsole(console);
    EXPECT_EQ(getConsole(), nullptr);
}

// Virtual time moves only by advance(), in milliseconds, so steps of 20 read as 0.02 seconds. The
// 10000 after ActivateApp would be a frame of 10 seconds; after the restart the next reading is
// 0.02 again, as it is right after construction.
TEST_F(ConsoleTest, ActivateAppRestartsTheConsolesTimer)
{
    ASSERT_NE(open(), nullptr);
    EXPECT_FLOAT_EQ(getFrameTime(), 0.02f);
    for (int i = 0; i < 20; ++i) {
        vm::advance(20);
        EXPECT_FLOAT_EQ(getFrameTime(), 0.02f);
    }
    FrameTime::ActivateApp(1);
    vm::advance(10000);
    EXPECT_FLOAT_EQ(getFrameTime(), 0.02f) << "a pause is not one long frame";
}

// A plain TEST without the fixture, so nothing opens a console. It relies on earlier tests having
// ended theirs, which the first check confirms.
TEST(ConsoleWithout, FrameTimeAndActivateAppNeedNoConsole)
{
    ASSERT_EQ(getConsole(), nullptr);
    EXPECT_EQ(getFrameTime(), 0.0f);
    FrameTime::ActivateApp(0);
}
