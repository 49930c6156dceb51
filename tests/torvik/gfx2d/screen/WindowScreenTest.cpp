// Window screens on the virtual machine: 16- and 32-bit desktops (the desktop's format and Blt,
// or 5-5-5 and GDI), the clipper, the frame shown in the window's client area, lost surfaces,
// no gamma, the factories beside the console, and the release order.
#include "ScreenFixture.h"

using namespace screentest;
namespace vm = platform::testing;

namespace {

using WindowScreenTest = ScreenFixture;

// Fills the screen with four quadrants of different colours.
void paintQuadrants(Screen* screen)
{
    // fillRect includes both corners, hence the - 1 on the right and lower edges. With w = 64 the
    // halves are 0 to 31 and 32 to 63, without gap or overlap.
    int w = screen->getWidth(), h = screen->getHeight();
    // A failed ASSERT leaves only this helper, not the calling test, which goes on to present and
    // then fails on the colours.
    ASSERT_EQ(screen->lock(0, 0), 0);
    screen->fillRect(0, 0, w / 2 - 1, h / 2 - 1, screen->makeColor(255, 0, 0));
    screen->fillRect(w / 2, 0, w - 1, h / 2 - 1, screen->makeColor(0, 255, 0));
    screen->fillRect(0, h / 2, w / 2 - 1, h - 1, screen->makeColor(0, 0, 255));
    screen->fillRect(w / 2, h / 2, w - 1, h - 1, screen->makeColor(255, 255, 255));
    ASSERT_EQ(screen->unlock(), 0);
}

}  // namespace

TEST_F(WindowScreenTest, DesktopDepthChoosesTheLayoutAndTheCopy)
{
    struct Case {
        int depth;
        int formatCode;
        unsigned short red;
    };
    // Red is 31 << 11 = 0xF800 in 5-6-5 and 31 << 10 = 0x7C00 in 5-5-5. Desktops of 24 and 32 bits
    // both lead to the 5-5-5 layout.
    for (const Case& c : {Case{16, 0, 0xF800}, Case{32, 1, 0x7C00}, Case{24, 1, 0x7C00}}) {
        SCOPED_TRACE("desktop depth " + std::to_string(c.depth));
        // Set before open, because the screen picks its pixel layout from the desktop while it is
        // being made.
        vm::setDesktop(1600, 1200, c.depth);
        Console* console = open(320, 240);
        ASSERT_NE(console, nullptr);
        Screen* screen = console->getScreen();
        EXPECT_EQ(screen->getFormatCode(), c.formatCode);
        EXPECT_EQ(screen->makeColor(255, 0, 0), c.red);
        // The free function must follow the console's screen. With a layout of its own, colours
        // mixed through it would come out wrong on one of the desktops.
        EXPECT_EQ(getColor(255, 0, 0), c.red);

        ASSERT_EQ(screen->lock(0, 0), 0);
        screen->fillRect(0, 0, 319, 239, screen->makeColor(255, 0, 0));
        // Painted over the red, from the middle to the lower right corner. The checks at (159,
        // 119) and (160, 120) sit on either side of the new corner, so a copy shifted by one pixel
        // fails.
        screen->fillRect(160, 120, 319, 239, screen->makeColor(0, 0, 255));
        ASSERT_EQ(screen->unlock(), 0);
        ASSERT_EQ(screen->present(), 0);

        auto frame = vm::lastPresentedFrame();
        EXPECT_EQ(frame.window, console->getWindow());
        ASSERT_EQ(frame.width, 320);
        ASSERT_EQ(frame.height, 240);
        // Five bits are widened to the full range on display, 31 becoming 255, so the expected
        // values are the same for both layouts and both ways of copying.
        EXPECT_EQ(shownRgb(0, 0), (std::vector<int>{255, 0, 0}));
        EXPECT_EQ(shownRgb(159, 119), (std::vector<int>{255, 0, 0}));
        EXPECT_EQ(shownRgb(160, 120), (std::vector<int>{0, 0, 255}));
        EXPECT_EQ(shownRgb(319, 239), (std::vector<int>{0, 0, 255}));
        DestroyConsole(console);
        pump();
    }
}

TEST_F(WindowScreenTest, BuffersAndClipperAreMadeWithTheirLogLines)
{
    Console* console = open(640, 480);
    ASSERT_NE(console, nullptr);
    expectLoggedInOrder({
        " Info: Creating DirectDraw object.",
        " Info: Getting DirectDraw4 object.",
        " Info: Setting Cooperative levels.",
        " Info: Created Clipper",
        " Info: Created Front Buffer.",
        " Info: Created Back Buffer.",
    });
    EXPECT_FALSE(logged("0 Warning: Clipper not defined for window."));

    Screen* screen = console->getScreen();
    // GetClipper hands out a reference of its own, which has to be released below once the window
    // has been read.
    IDirectDrawClipper* clipper = nullptr;
    ASSERT_EQ(screen->getPrimarySurface()->GetClipper(&clipper), DD_OK);
    HWND bound = nullptr;
    EXPECT_EQ(clipper->GetHWnd(&bound), DD_OK);
    // Tied to the console's window, the clipper keeps the copy within the part of the desktop
    // where that window is visible.
    EXPECT_EQ(bound, console->getWindow());
    clipper->Release();
    EXPECT_EQ(displayOf(screen)->isWindowed(), 1);
    EXPECT_FALSE(vm::currentDisplayMode().fullScreen) << "the desktop keeps its mode";
}

TEST_F(WindowScreenTest, FrameShowsInTheClientAreaAtTheWindowsPlace)
{
    Console* console = open(64, 48);
    ASSERT_NE(console, nullptr);
    Screen* screen = console->getScreen();
    paintQuadrants(screen);
    int before = framesShown();
    ASSERT_EQ(screen->present(), 0);
    EXPECT_GT(framesShown(), before);
    auto frame = vm::lastPresentedFrame();
    ASSERT_EQ(frame.width, 64);
    ASSERT_EQ(frame.height, 48);
    // The four samples are the ends of the first and the last row: 47 * 64 = 3008 is the lower
    // left pixel and 3071 the lower right. With four different colours, a mirrored or upside-down
    // frame cannot pass.
    EXPECT_EQ(frame.pixels[0], 0xF800);
    EXPECT_EQ(frame.pixels[63], 0x07E0);
    EXPECT_EQ(frame.pixels[47 * 64], 0x001F);
    EXPECT_EQ(frame.pixels[47 * 64 + 63], 0xFFFF);
}

TEST_F(WindowScreenTest, LostSurfacesAreRestoredForTheNextFrame)
{
    Console* console = open(64, 48);
    ASSERT_NE(console, nullptr);
    Screen* screen = console->getScreen();
    vm::loseAllSurfaces();
    // Here the caller gets the loss as an answer, where the full screen restores its chain within
    // present and answers 0.
    EXPECT_EQ(screen->present(), DDERR_SURFACELOST) << "the back buffer is still lost";
    EXPECT_EQ(screen->restoreAllSurfaces(), 0);
    // Restoring gives the memory back but not the picture, so the screen is drawn again before it
    // is presented.
    ASSERT_EQ(screen->clear(screen->makeColor(0, 255, 0)), 0);
    EXPECT_EQ(screen->present(), 0);
    EXPECT_EQ(vm::lastPresentedFrame().pixels[0], 0x07E0);
}

TEST_F(WindowScreenTest, WindowScreenHasNoGammaControl)
{
    Console* console = open(64, 48);
    ASSERT_NE(console, nullptr);
    DDGAMMARAMP ramp{};
    EXPECT_EQ(console->getScreen()->setGamma(1.0f, 1.0f, 1.0f), TORVIK_NO_GAMMA);
    EXPECT_EQ(console->getScreen()->getGammaRamp(&ramp), TORVIK_NO_GAMMA);
}

TEST_F(WindowScreenTest, ClipperThatCannotBeAttachedFailsTheScreen)
{
    // The clipper is attached once the front buffer exists, so the log must hold the front
    // buffer's line and stop before the back buffer's.
    vm::failNext("IDirectDrawSurface4::SetClipper", DDERR_NOCLIPPERATTACHED);
    EXPECT_EQ(open(64, 48), nullptr);
    EXPECT_EQ(getConsole()->getResult(), DDERR_NOCLIPPERATTACHED);
    EXPECT_TRUE(logged(" Info: Created Front Buffer."));
    EXPECT_FALSE(logged(" Info: Created Back Buffer."));
}

TEST_F(WindowScreenTest, FactoriesRefuseWhileTheConsoleHasAScreen)
{
    Console* console = open(64, 48);
    ASSERT_NE(console, nullptr);
    Screen* screen = console->getScreen();
    EXPECT_EQ(newWindowScreen(console->getWindow(), 32, 32, 0), nullptr);
    EXPECT_EQ(newFullScreen(console->getWindow(), 640, 480, 0), nullptr);
    // The refused calls must leave the console's own screen in place, not replace or drop it.
    EXPECT_EQ(console->getScreen(), screen);
}

TEST_F(WindowScreenTest, FactoryScreenBecomesTheScreenOfAConsoleWithout)
{
    consoletest::refusing = true;
    // The refusing window procedure makes open fail early, which leaves a console that exists but
    // has no screen. That is the state in which the factory may supply one.
    EXPECT_EQ(open(64, 48, 0, 0, consoletest::refusingProc), nullptr);
    Console* failed = getConsole();
    ASSERT_NE(failed, nullptr);
    ASSERT_EQ(failed->getScreen(), nullptr);

    Screen* made = newWindowScreen(nullptr, 32, 16, 0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(failed->getScreen(), made);
    // A screen from the factory starts without buffers, so they are asked for separately. Without
    // a window the clipper is skipped with a warning, and the call still succeeds.
    EXPECT_EQ(made->createBuffers(), 0);
    EXPECT_TRUE(logged("0 Warning: Clipper not defined for window."));
    EXPECT_EQ(made->getFormatCode(), 0) << "the console's screen fixes the pixel format";
    EXPECT_EQ(getColor(0, 255, 0), 0x07E0);
    // The console owns it now and ends it.
    DestroyConsole(failed);
    EXPECT_TRUE(logged(" Info: Screen Done."));
}

TEST_F(WindowScreenTest, ReleasedConsoleScreenIsForgottenByTheConsole)
{
    consoletest::refusing = true;
    EXPECT_EQ(open(64, 48, 0, 0, consoletest::refusingProc), nullptr);
    Screen* made = newWindowScreen(nullptr, 32, 16, 0);
    ASSERT_NE(made, nullptr);
    // With a console present, release really ends the screen, and the console has to drop its
    // pointer or getScreen would answer a dead object.
    EXPECT_EQ(made->release(), 0);
    EXPECT_EQ(getConsole()->getScreen(), nullptr);
    // White would be 0xFFFF with a pixel format. Without a screen there is none to convert to, and
    // the answer is 0.
    EXPECT_EQ(getColor(255, 255, 255), 0);
}

TEST_F(WindowScreenTest, StandaloneScreenWithoutConsoleKnowsNoPixelFormat)
{
    // No console is opened here, so nothing gives the screen a pixel format. It reports format
    // code 4 and turns every colour asked of it into 0.
    Screen* made = newWindowScreen(nullptr, 32, 16, 0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getLastResult(), 0);
    EXPECT_EQ(made->createBuffers(), 0);
    EXPECT_EQ(made->getFormatCode(), 4);
    EXPECT_EQ(made->makeColor(255, 255, 255), 0);
    EXPECT_EQ(made->setFont(nullptr), 0);
    // The buffers exist, so drawing has a place to go; it is the copy into a window that has no
    // target.
    EXPECT_EQ(made->present(), DDERR_NOHWND) << "there is no window to show it in";
    // Ended directly: release would keep it once an earlier test's console is gone.
    delete displayOf(made);
}

TEST_F(WindowScreenTest, DestructionReleasesInOrder)
{
    Console* console = open(64, 48);
    ASSERT_NE(console, nullptr);
    DestroyConsole(console);
    // The gamma line appears even though a window screen has no gamma control. The surfaces go
    // before the DirectDraw object that made them.
    expectLoggedInOrder({
        " Info: Releasing Gamma.",
        " Info: Releasing windowed back buffer.",
        " Info: Releasing Primary buffer.",
        " Info: Releasing DirectDraw.",
        " Info: Screen Done.",
    });
    EXPECT_FALSE(logged(" Info: Releasing single buffer surface."));
}

TEST_F(WindowScreenTest, FontIsMadeOnceAndReplacedBySetFont)
{
    Console* console = open(64, 48);
    ASSERT_NE(console, nullptr);
    Screen* screen = console->getScreen();
    // Not checked for null: the comparisons below hold whether or not a font can be made on this
    // machine.
    Font* first = screen->getFont();
    EXPECT_EQ(screen->getFont(), first) << "the font is kept";
    // Releasing the old font without noticing that it is also the new one would leave the screen
    // with a dangling pointer.
    EXPECT_EQ(screen->setFont(first), 0) << "setting the current font again keeps it";
    EXPECT_EQ(screen->getFont(), first);
    EXPECT_EQ(screen->setFont(nullptr), 0);
    Font* second = screen->getFont();
    // The addresses are not compared, because the new font may reuse the old one's memory. What
    // must agree is whether a font could be made at all.
    EXPECT_EQ(second == nullptr, first == nullptr) << "a new default font is made";
}

TEST_F(WindowScreenTest, FrameIsStretchedToAResizedClientArea)
{
    Console* console = open(64, 48);
    ASSERT_NE(console, nullptr);
    Screen* screen = console->getScreen();
    paintQuadrants(screen);
    // A bare pop-up window: its outer rectangle is its client area.
    vm::WindowInfo info = vm::window(console->getWindow());
    // The place stays the same and both sides double, from 64 x 48 to 128 x 96, while the screen's
    // own buffers keep their size.
    ASSERT_TRUE(SetWindowPos(console->getWindow(), nullptr, info.x, info.y, 128, 96, 0));
    ASSERT_EQ(screen->present(), 0);
    auto frame = vm::lastPresentedFrame();
    ASSERT_EQ(frame.width, 128);
    ASSERT_EQ(frame.height, 96);
    // Each source pixel now covers 2 x 2, so the red columns 0 to 31 become 0 to 63 and green
    // starts at 64. Likewise source row 24, the first blue one, becomes row 48, which starts at
    // index 6144.
    EXPECT_EQ(frame.pixels[63], 0xF800) << "the left half of the first row is the red quadrant";
    EXPECT_EQ(frame.pixels[64], 0x07E0);
    EXPECT_EQ(frame.pixels[95 * 128 + 127], 0xFFFF);
    EXPECT_EQ(frame.pixels[48 * 128], 0x001F);
}
