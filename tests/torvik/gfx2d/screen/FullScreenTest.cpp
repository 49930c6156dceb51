// Full screens on the virtual machine: the device choice by 3D bit and video memory, the
// construction and buffer log lines, the fallback out of video memory, single buffering,
// flipping (busy display, lost surfaces, skipped frames), gamma and its effect on the shown
// pixels, and the desktop's mode given back at the end.
#include "ScreenFixture.h"

#include <cstdio>

using namespace screentest;
namespace vm = platform::testing;

namespace {

using FullScreenTest = ScreenFixture;

// Differs from other numbers in Data1 alone, which is enough to tell devices apart. Number 0 would
// equal the all-zero GUID.
GUID guidNumber(uint32_t n)
{
    GUID g{};
    g.Data1 = n;
    return g;
}

// Describes one display device for the virtual machine. Number 0 gets the all-zero GUID and plays
// the default device in the cases below. With modes555 its 16-bit modes are 5-5-5, which a test
// can read back as format code 1.
vm::DisplayDriverSettings driver(uint32_t n, uint32_t megabytes, bool has3D, bool modes555 = false)
{
    vm::DisplayDriverSettings made;
    made.name = "display" + std::to_string(n);
    made.guid = n == 0 ? GUID{} : guidNumber(n);
    // Megabytes to bytes: 8 << 20 is 8388608. The shift is done in 32 bits, so 4096 or more would
    // overflow.
    made.videoMemory = megabytes << 20;
    made.has3D = has3D;
    made.modes555 = modes555;
    return made;
}

}  // namespace

TEST_F(FullScreenTest, DeviceChoiceTakesTheThreeDDeviceWithMostVideoMemory)
{
    // The chosen device is recognised by its memory size, and by the format code where two devices
    // have the same size.
    struct Case {
        const char* name;
        std::vector<vm::DisplayDriverSettings> drivers;
        uint32_t chosenMegabytes;
        int formatCode;
    };
    // In the row of equals, devices 1 and 2 both have 32 MB, so memory cannot tell them apart.
    // Device 1 alone has 5-5-5 modes, so format code 1 proves that the first was taken. In the
    // last row the roles are swapped: code 0 with 48 MB means the primary won although another 3D
    // device exists.
    const Case cases[] = {
        {"no 3D anywhere: the default device", {driver(0, 64, false), driver(1, 32, false)}, 64, 0},
        {"3D beats more memory without", {driver(0, 64, false), driver(1, 8, true)}, 8, 0},
        {"most memory among 3D devices", {driver(0, 4, true), driver(1, 8, true), driver(2, 32, true)}, 32,
            0},
        {"the first of equals", {driver(0, 4, false), driver(1, 32, true, true), driver(2, 32, true)}, 32, 1},
        {"the primary itself", {driver(0, 48, true), driver(1, 16, true, true)}, 48, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to come before open, because the device is chosen while the screen is being
        // constructed.
        vm::setDisplayDrivers(c.drivers);
        Console* console = open(640, 480, 1);
        ASSERT_NE(console, nullptr);
        DisplayScreen* screen = displayOf(console->getScreen());
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->getCaps().dwVidMemTotal, c.chosenMegabytes << 20);
        EXPECT_EQ(screen->getFormatCode(), c.formatCode);
        // Each case ends its own console, so the next open makes a fresh device choice from the
        // new list.
        DestroyConsole(console);
        pump();
    }
}

TEST_F(FullScreenTest, EnumerationFailureEndsConstruction)
{
    vm::failNext("DirectDrawEnumerateA", DDERR_GENERIC);
    EXPECT_EQ(open(640, 480, 1), nullptr);
    // A failed open answers null but leaves the console behind, and the reason for the failure is
    // read from it.
    ASSERT_NE(getConsole(), nullptr);
    EXPECT_EQ(getConsole()->getResult(), DDERR_GENERIC);
    // An index of -1 means the line is not in the log: construction stopped before the screen
    // tried to make its own object.
    EXPECT_EQ(logIndex(" Info: Creating DirectDraw object."), -1);
}

TEST_F(FullScreenTest, FailedDirectDrawCreateIsTriedOnceMoreForTheDefaultDevice)
{
    // One driver: the device choice makes one object, then the screen makes its own (twice at most).
    vm::setDisplayDrivers({driver(0, 16, false)});
    // Two failures use up the device choice's call and the screen's first try. The third call
    // succeeds, so the console opens.
    vm::failNext("DirectDrawCreate", DDERR_NODIRECTDRAWHW, 2);
    Console* console = open(640, 480, 1);
    ASSERT_NE(console, nullptr);
    DestroyConsole(console);
    pump();
    // The run above logged both lines checked below. Left in place, the old log would make the
    // check for a missing line fail.
    std::remove("torvik.log");

    // Now the screen's second try fails as well, and its error becomes the console's result.
    vm::failNext("DirectDrawCreate", DDERR_NODIRECTDRAWHW, 3);
    EXPECT_EQ(open(640, 480, 1), nullptr);
    EXPECT_EQ(getConsole()->getResult(), DDERR_NODIRECTDRAWHW);
    // This line is logged ahead of the attempt, so it appears although no object was made. The
    // next step's line must not.
    EXPECT_TRUE(logged(" Info: Creating DirectDraw object."));
    EXPECT_FALSE(logged(" Info: Getting DirectDraw4 object."));
}

TEST_F(FullScreenTest, BuffersAreMadeInOrderWithTheirLogLines)
{
    Console* console = open(640, 480, 1);
    ASSERT_NE(console, nullptr);
    expectLoggedInOrder({
        " Info: Creating DirectDraw object.",
        " Info: Getting DirectDraw4 object.",
        " Info: Setting Cooperative levels.",
        " Info: Attempting to create primary buffer in video memory.",
        " Info: Created Front Buffer.",
        " Info: Created Gamma Control.",
        " Info: Got Attached Back Buffer.",
        " Info: Console Complete",
    });
    // A clipper belongs to window screens; a full screen flips its buffers and logs none.
    EXPECT_FALSE(logged(" Info: Created Clipper"));

    Screen* screen = console->getScreen();
    ASSERT_NE(screen->getPrimarySurface(), nullptr);
    DDSCAPS2 caps{};
    ASSERT_EQ(screen->getPrimarySurface()->GetCaps(&caps), DD_OK);
    EXPECT_TRUE(caps.dwCaps & DDSCAPS_VIDEOMEMORY);
    EXPECT_EQ(displayOf(screen)->isWindowed(), 0);
    auto mode = vm::currentDisplayMode();
    EXPECT_TRUE(mode.fullScreen);
    EXPECT_EQ(mode.width, 640);
    EXPECT_EQ(mode.height, 480);
    EXPECT_EQ(mode.bitsPerPixel, 16);
}

TEST_F(FullScreenTest, PrimaryOutOfVideoMemoryIsRetriedInSystemMemory)
{
    // Less than a front and a back buffer of 640 x 480 x 2 bytes.
    vm::setDisplayDrivers({driver(0, 1, false)});
    // One buffer takes 614400 bytes and would fit into 1 MB (1048576), but two need 1228800. So
    // the first attempt fails, and the console must open all the same.
    Console* console = open(640, 480, 1);
    ASSERT_NE(console, nullptr);
    EXPECT_TRUE(
        logged("0 Warning: Failed to create primary surface, attempting to create in system memory."));
    // A missing line has index -1, which would also count as earlier. That is why the warning's
    // presence is checked first.
    EXPECT_LT(logIndex("0 Warning: Failed to create primary surface, attempting to create in system memory."),
        logIndex(" Info: Created Front Buffer."));
    DDSCAPS2 caps{};
    ASSERT_EQ(console->getScreen()->getPrimarySurface()->GetCaps(&caps), DD_OK);
    // The log only tells what was attempted; the surface's own capabilities show where it really
    // ended up.
    EXPECT_TRUE(caps.dwCaps & DDSCAPS_SYSTEMMEMORY);
    EXPECT_FALSE(caps.dwCaps & DDSCAPS_VIDEOMEMORY);
}

TEST_F(FullScreenTest, SecondPrimaryFailureIsTheConsolesResult)
{
    // One failure would be absorbed by the retry in system memory. The second hits that retry, and
    // no third attempt follows.
    vm::failNext("IDirectDraw4::CreateSurface", DDERR_OUTOFVIDEOMEMORY, 2);
    EXPECT_EQ(open(640, 480, 1), nullptr);
    EXPECT_EQ(getConsole()->getResult(), DDERR_OUTOFVIDEOMEMORY);
    EXPECT_TRUE(logged(std::to_string(DDERR_OUTOFVIDEOMEMORY) + " Error: Failed to create screen"));
}

TEST_F(FullScreenTest, SystemMemoryFlagAsksForSystemMemoryAtOnce)
{
    // The flag skips the attempt in video memory, so the log names system memory from the start,
    // without a failure before it.
    Console* console = open(640, 480, 1, TORVIK_CONSOLE_SYSTEM_MEMORY);
    ASSERT_NE(console, nullptr);
    EXPECT_TRUE(logged(" Info: Attempting to create primary buffer in system memory."));
    EXPECT_EQ(console->getScreen()->isInSystemMemory(), 1);
}

TEST_F(FullScreenTest, UnavailableModeFailsTheConsole)
{
    // The list holds 640 x 480 alone, so setting 512 x 384 is refused and that refusal becomes the
    // console's result.
    vm::setDisplayResolutions({{640, 480}});
    EXPECT_EQ(open(512, 384, 1), nullptr);
    EXPECT_EQ(getConsole()->getResult(), DDERR_INVALIDMODE);
}

TEST_F(FullScreenTest, PresentFlipsTheBackBufferToTheDisplay)
{
    Console* console = open(640, 480, 1);
    ASSERT_NE(console, nullptr);
    Screen* screen = console->getScreen();
    ASSERT_EQ(screen->clear(screen->makeColor(0, 255, 0)), 0);
    EXPECT_EQ(screen->present(), 0);
    auto frame = vm::lastPresentedFrame();
    ASSERT_EQ(frame.width, 640);
    ASSERT_EQ(frame.height, 480);
    // Full green in 5-6-5 is 63 << 5, or 0x07E0. The first and the last pixel (index 307199)
    // together show that the whole buffer came through.
    EXPECT_EQ(frame.pixels[0], 0x07E0);
    EXPECT_EQ(frame.pixels[640 * 480 - 1], 0x07E0);

    // A busy display is asked again until it flips.
    ASSERT_EQ(screen->clear(screen->makeColor(0, 0, 255)), 0);
    // Three busy answers come before the flip succeeds. The frame count still rises by one, so the
    // busy answers show nothing, and the blue pixel proves it is the new picture and not the
    // earlier green one.
    vm::setFlipBusy(3);
    int before = framesShown();
    EXPECT_EQ(screen->present(), 0);
    EXPECT_EQ(framesShown(), before + 1);
    EXPECT_EQ(vm::lastPresentedFrame().pixels[0], 0x001F);
}

TEST_F(FullScreenTest, LostChainIsRestoredAndTheFrameDropped)
{
    Console* console = open(640, 480, 1);
    ASSERT_NE(console, nullptr);
    Screen* screen = console->getScreen();
    vm::loseAllSurfaces();
    int before = framesShown();
    // Present restores the surfaces and answers 0, yet shows nothing: restored memory does not
    // bring back the picture, so a flip would put undefined pixels on the display.
    EXPECT_EQ(screen->present(), 0);
    EXPECT_EQ(framesShown(), before) << "the frame is dropped";

    vm::loseAllSurfaces();
    // The surfaces are lost again, and this time the restore inside present fails. The explicit
    // restore afterwards runs without a fault and makes the chain usable.
    vm::failNext("IDirectDrawSurface4::Restore", DDERR_GENERIC);
    EXPECT_EQ(screen->present(), DDERR_GENERIC) << "a failed restore is the answer";
    EXPECT_EQ(screen->restoreAllSurfaces(), 0);
    EXPECT_EQ(screen->present(), 0);
    // The count is measured from before the first loss, so a single new frame also proves that
    // neither of the two earlier presents showed one.
    EXPECT_EQ(framesShown(), before + 1);
}

TEST_F(FullScreenTest, FailedDrawingCallMakesPresentSkipFrames)
{
    Console* console = open(640, 480, 1);
    ASSERT_NE(console, nullptr);
    Screen* screen = console->getScreen();
    // The failed clear leaves its error as the screen's last result. Present answers that error
    // instead of flipping, so a half-drawn picture is not shown.
    vm::failNext("IDirectDrawSurface4::Blt", DDERR_GENERIC);
    EXPECT_NE(screen->clear(0), 0);
    int before = framesShown();
    EXPECT_EQ(screen->present(), screen->getLastResult());
    EXPECT_EQ(framesShown(), before);
    // A drawing call that succeeds replaces the stored error, and presenting works again.
    ASSERT_EQ(screen->clear(0), 0);
    EXPECT_EQ(screen->present(), 0);
    EXPECT_EQ(framesShown(), before + 1);
}

TEST_F(FullScreenTest, SingleBufferDrawsIntoTheFrontBuffer)
{
    Console* console = open(640, 480, 1, TORVIK_CONSOLE_SINGLE_BUFFER);
    ASSERT_NE(console, nullptr);
    Screen* screen = console->getScreen();
    // With a single buffer there is no flipping chain, and callers asking for the primary surface
    // get null.
    EXPECT_EQ(screen->getPrimarySurface(), nullptr);
    EXPECT_FALSE(logged(" Info: Got Attached Back Buffer."));
    ASSERT_EQ(screen->clear(screen->makeColor(255, 0, 0)), 0);
    // No present has been called yet. Red is 31 << 11, or 0xF800.
    EXPECT_EQ(vm::lastPresentedFrame().pixels[0], 0xF800) << "the front buffer is drawn on directly";
    // Taken after the clear, since drawing on the front buffer already changes what is shown. The
    // count must stay the same across present alone.
    int before = framesShown();
    EXPECT_EQ(screen->present(), 0);
    EXPECT_EQ(framesShown(), before) << "nothing to flip";

    DestroyConsole(console);
    EXPECT_TRUE(logged(" Info: Releasing single buffer surface."));
}

TEST_F(FullScreenTest, GammaRampsAndTheirEffectOnTheShownPixels)
{
    Console* console = open(640, 480, 1);
    ASSERT_NE(console, nullptr);
    Screen* screen = console->getScreen();
    DDGAMMARAMP ramp{};

    // A factor of 1 gives the straight ramp. Entry i is i * 257, which spreads 8 bits over 16: 255
    // * 257 = 65535.
    ASSERT_EQ(screen->setGamma(1.0f, 1.0f, 1.0f), 0);
    ASSERT_EQ(screen->getGammaRamp(&ramp), 0);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(ramp.green[i], i * 257) << i;
    EXPECT_EQ(ramp.red[255], 65535);

    // Halved entries are cut off, not rounded: 1 * 257 * 0.5 = 128.5 gives 128, 2 gives exactly
    // 257, and 255 gives 32767.5, stored as 32767.
    ASSERT_EQ(screen->setGamma(0.5f, 0.5f, 0.5f), 0);
    ASSERT_EQ(screen->getGammaRamp(&ramp), 0);
    EXPECT_EQ(ramp.blue[0], 0);
    EXPECT_EQ(ramp.blue[1], 128);
    EXPECT_EQ(ramp.blue[2], 257);
    EXPECT_EQ(ramp.blue[255], 32767);

    // White picks the last entry of each ramp, 32767, which comes out as 127 in 8 bits. The
    // surface keeps 0xFFFF; the ramp acts on the way to the display.
    ASSERT_EQ(screen->clear(0xFFFF), 0);
    ASSERT_EQ(screen->present(), 0);
    EXPECT_EQ(shownRgb(10, 10), (std::vector<int>{127, 127, 127}));

    // A factor above 1 holds at full brightness instead of wrapping round.
    ASSERT_EQ(screen->setGamma(2.0f, 1.0f, 0.0f), 0);
    ASSERT_EQ(screen->getGammaRamp(&ramp), 0);
    EXPECT_EQ(ramp.red[100], 51400);
    EXPECT_EQ(ramp.red[200], 65535);
    EXPECT_EQ(ramp.blue[200], 0);
    ASSERT_EQ(screen->present(), 0);
    // For the middle grey, red comes to 128 * 257 * 2 = 65792, just past the limit, so it shows as
    // 255.
    ASSERT_EQ(screen->clear(screen->makeColor(128, 128, 128)), 0);
    ASSERT_EQ(screen->present(), 0);
    std::vector<int> shown = shownRgb(0, 0);
    // shownRgb answers an empty vector when the pixel lies outside the frame, so the size is
    // checked before indexing.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0], 255);
    EXPECT_EQ(shown[2], 0);

    // A ramp set directly is read back as given.
    for (int i = 0; i < 256; ++i)
        ramp.red[i] = ramp.green[i] = ramp.blue[i] = static_cast<WORD>((255 - i) * 257);
    // The ramp runs backwards, from 65535 down to 0. No factor passed to setGamma above yields
    // such a ramp, so reading it back proves that this one was stored.
    ASSERT_EQ(screen->setGammaRamp(&ramp), 0);
    DDGAMMARAMP back{};
    ASSERT_EQ(screen->getGammaRamp(&back), 0);
    EXPECT_EQ(back.red[0], 65535);
    EXPECT_EQ(back.red[255], 0);

    vm::failNext("IDirectDrawGammaControl::SetGammaRamp", DDERR_GENERIC);
    // The DirectDraw error is not passed through: callers get the same answer as on a device
    // without gamma.
    EXPECT_EQ(screen->setGammaRamp(&ramp), TORVIK_NO_GAMMA);
}

TEST_F(FullScreenTest, WithoutGammaHardwareTheGammaOperationsRefuse)
{
    vm::DisplayDriverSettings noGamma = driver(0, 16, false);
    noGamma.gamma = false;
    vm::setDisplayDrivers({noGamma});
    Console* console = open(640, 480, 1);
    // Missing gamma hardware does not stop the console from opening. Only the gamma calls refuse.
    ASSERT_NE(console, nullptr);
    Screen* screen = console->getScreen();
    DDGAMMARAMP ramp{};
    EXPECT_EQ(screen->setGamma(1.0f, 1.0f, 1.0f), TORVIK_NO_GAMMA);
    EXPECT_EQ(screen->getGammaRamp(&ramp), TORVIK_NO_GAMMA);
    EXPECT_EQ(screen->setGammaRamp(&ramp), TORVIK_NO_GAMMA);
    EXPECT_FALSE(logged(" Info: Created Gamma Control."));
}

TEST_F(FullScreenTest, DestructionGivesTheDesktopItsModeBack)
{
    Console* console = open(640, 480, 1);
    ASSERT_NE(console, nullptr);
    // Checked first, so that the opposite answer after destruction shows a real change.
    ASSERT_TRUE(vm::currentDisplayMode().fullScreen);
    DestroyConsole(console);
    EXPECT_FALSE(vm::currentDisplayMode().fullScreen);
    expectLoggedInOrder({
        " Info: Releasing Gamma.",
        " Info: Releasing Primary buffer.",
        " Info: Releasing DirectDraw.",
        " Info: Screen Done.",
    });
    // The full screen's back buffer is attached to the primary and goes with it, so the line for a
    // separate back buffer stays out.
    EXPECT_FALSE(logged(" Info: Releasing windowed back buffer."));
}

TEST_F(FullScreenTest, ModesListHoldsTheSixteenBitModes)
{
    vm::setDisplayResolutions({{640, 480}, {800, 600}});
    Console* console = open(640, 480, 1);
    ASSERT_NE(console, nullptr);
    Screen* screen = console->getScreen();
    EXPECT_EQ(screen->isModeAvailable(640, 480), 1);
    EXPECT_EQ(screen->isModeAvailable(800, 600), 1);
    EXPECT_EQ(screen->isModeAvailable(1600, 1200), 1) << "the desktop's own resolution";
    EXPECT_EQ(screen->isModeAvailable(1024, 768), 0);
    // Width and height are matched as an ordered pair, so a listed mode with its sides swapped
    // does not count.
    EXPECT_EQ(screen->isModeAvailable(480, 640), 0);
}

TEST_F(FullScreenTest, FlipToGdiAndFreeVideoMemory)
{
    Console* console = open(640, 480, 1);
    ASSERT_NE(console, nullptr);
    Screen* screen = console->getScreen();
    int free = screen->getFreeVideoMemory();
    EXPECT_GT(free, 0);
    // The device has 16 MB. Two buffers take 1228800 of its 16777216 bytes, which leaves 15548416
    // at most; anything else in video memory may lower that further.
    EXPECT_LE(free, (16 << 20) - 2 * 640 * 480 * 2) << "front and back buffer take video memory";
    vm::failNext("IDirectDraw4::GetAvailableVidMem", DDERR_GENERIC);
    // Amount and error share one int. They stay distinguishable because a failing HRESULT is
    // negative.
    EXPECT_EQ(screen->getFreeVideoMemory(), DDERR_GENERIC);
    EXPECT_EQ(screen->flipToGDISurface(), 0);
}
