// Building the 3D screen on the virtual machine: the software device for a screen in system
// memory, the fall-back when the hardware offers no z-buffer format, the failures that leave a
// 3D screen with its result (and initScreen3D reporting it on every call), and the states the
// device starts with.
#include "Screen3DFixture.h"
#include "torvik/Bitmaps.h"

#include <algorithm>
#include <cstdio>

using namespace gfx3dtest;
namespace vm = platform::testing;

namespace {

using Screen3DConstructionTest = Screen3DFixture;

}  // namespace

// With the console in system memory the hardware path is never entered: the log must hold the
// software steps in order and no trace of a hardware attempt. The z-buffer is made and attached to
// the back buffer before the device is created.
TEST_F(Screen3DConstructionTest, SystemMemoryScreenTakesTheSoftwareDeviceAndASystemMemoryZBuffer)
{
    Screen3DImpl* screen = openScreen3D(true);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->getLastResult(), 0);
    EXPECT_NE(screen->getDevice(), nullptr);
    EXPECT_EQ(screen->isSoftware(), 1);
    expectLoggedInOrder({" Info: Trying to create software device.", " Info: ZBuffer format found: 16 bits.",
        " Info: Attempting to create zbuffer in system memory.", " Info: Created ZBuffer.",
        " Info: Added zbuffer to back buffer.", " Info: Created RGB D3D Device", " Info: Created Material."});
    EXPECT_FALSE(logged(" Info: Trying to create hardware device."));
    EXPECT_FALSE(logged(" Info: Created HAL D3D Device"));
    EXPECT_FALSE(logged("0 Error: Failed to create 3D Screen."));
    DDSURFACEDESC2 desc{};
    // DirectDraw reads dwSize to recognise the structure version, so it has to be set before
    // GetSurfaceDesc.
    desc.dwSize = sizeof desc;
    ASSERT_EQ(screen->getZBuffer()->GetSurfaceDesc(&desc), DD_OK);
    EXPECT_TRUE(desc.ddsCaps.dwCaps & DDSCAPS_SYSTEMMEMORY);
    // An attached z-buffer has to match the back buffer's size, here the 320 x 240 of the fixture.
    EXPECT_EQ(desc.dwWidth, static_cast<DWORD>(width));
    EXPECT_EQ(desc.ddpfPixelFormat.dwZBufferBitDepth, 16u);
    // Asked again, the same screen, without a new log.
    EXPECT_EQ(initScreen3D(), screen);
    EXPECT_EQ(countLogged(" Info: Created ZBuffer."), 1);
}

// The driver settings are left as they come, and the console is not asked to be in system memory,
// so construction tries the hardware first. Finding none costs a warning, not an error: the
// z-buffer format is searched for again for the software device and the result stays 0.
TEST_F(Screen3DConstructionTest, HardwareWithoutZBufferFormatFallsToTheSoftwareDevice)
{
    Screen3DImpl* screen = openScreen3D(false);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->getLastResult(), 0);
    EXPECT_EQ(screen->isSoftware(), 1);
    expectLoggedInOrder({" Info: Trying to create hardware device.",
        "0 Warning: No 3D Hardware detected.  Attempting to create 3D Software device.",
        " Info: ZBuffer format found: 16 bits.", " Info: Attempting to create zbuffer in system memory.",
        " Info: Created RGB D3D Device"});
    EXPECT_FALSE(logged(" Info: Created HAL D3D Device"));
}

// Runs construction twice on a driver that offers 3D with a 16-bit z-buffer, once with the
// hardware device granted and once with it refused. Both runs must pass the same checks except for
// the device named in the log.
TEST_F(Screen3DConstructionTest, HardwareWithAZBufferFormatGetsTheHardwareDeviceAndStates)
{
    vm::DisplayDriverSettings driver = vm::primaryDriver();
    driver.has3D = true;
    driver.halZBufferDepths = {16};
    struct Case {
        const char* name;
        bool refuseHardware;
        const char* created;
    };
    const Case cases[] = {
        {"the hardware device", false, " Info: Created HAL D3D Device"},
        // A refused hardware device falls to the software one, keeping the hardware's states.
        {"the software device after a refusal", true, " Info: Created RGB D3D Device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vm::setPrimaryDriver(driver);
        ASSERT_NE(open(width, height, 0, 0), nullptr);
        // The fault covers a single call, so the hardware device is refused and the software
        // device, asked for next, is granted. It is set before initScreen3D, which creates the
        // device.
        if (c.refuseHardware)
            vm::failNext("IDirect3D3::CreateDevice", D3DERR_INVALID_DEVICE);
        Screen3DImpl* screen = static_cast<Screen3DImpl*>(initScreen3D());
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->getLastResult(), 0);
        ASSERT_NE(screen->getDevice(), nullptr);
        expectLoggedInOrder({" Info: Trying to create hardware device.",
            " Info: ZBuffer format found: 16 bits.", " Info: Attempting to create zbuffer in video memory.",
            " Info: Created ZBuffer.", c.created});
        EXPECT_FALSE(logged("0 Warning: No 3D Hardware detected.  Attempting to create 3D Software device."));
        // Holds in both cases: isSoftware() tells which path construction chose, not which device
        // it ended with. After a refusal it still answers 0 although the RGB device was created.
        EXPECT_EQ(screen->isSoftware(), 0);
        // Modulated colour, linear filters, dithering and specular light mark the hardware path;
        // the software path starts with the opposite choices, checked in
        // SoftwareDeviceStartsWithThePlainStates.
        EXPECT_EQ(stageState(D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_MODULATE));
        EXPECT_EQ(stageState(D3DTSS_MINFILTER), static_cast<DWORD>(D3DTFN_LINEAR));
        EXPECT_EQ(stageState(D3DTSS_MAGFILTER), static_cast<DWORD>(D3DTFG_LINEAR));
        EXPECT_EQ(stageState(D3DTSS_MIPFILTER), static_cast<DWORD>(D3DTFP_LINEAR));
        EXPECT_EQ(renderState(D3DRENDERSTATE_DITHERENABLE), static_cast<DWORD>(TRUE));
        EXPECT_EQ(renderState(D3DRENDERSTATE_SPECULARENABLE), static_cast<DWORD>(TRUE));
        // Each case needs a fresh console, since initScreen3D gives back an existing 3D screen
        // instead of building one. The log is removed so that the next case cannot match these
        // lines, and a fault left unused must not reach it.
        DestroyConsole(getConsole());
        pump();
        std::remove("torvik.log");
        vm::clearFaults();
    }
}

TEST_F(Screen3DConstructionTest, RefusedVideoMemoryZBufferIsRetriedInSystemMemory)
{
    vm::DisplayDriverSettings driver = vm::primaryDriver();
    driver.has3D = true;
    driver.halZBufferDepths = {16};
    vm::setPrimaryDriver(driver);
    ASSERT_NE(open(width, height, 0, 0), nullptr);
    // Set after open(), so that the fault meets the z-buffer's surface and is not used up by one
    // the console creates. It covers one call, which lets the retry in system memory succeed.
    vm::failNext("IDirectDraw4::CreateSurface", DDERR_OUTOFVIDEOMEMORY);
    Screen3DImpl* screen = static_cast<Screen3DImpl*>(initScreen3D());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->getLastResult(), 0);
    expectLoggedInOrder({" Info: Attempting to create zbuffer in video memory.",
        "0 Warning: Failed to create ZBuffer, retry in system memory.", " Info: Created ZBuffer."});
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    ASSERT_EQ(screen->getZBuffer()->GetSurfaceDesc(&desc), DD_OK);
    // The device is still built on the hardware path's request; only the place of the z-buffer
    // changes, so the flag proves that the second attempt's surface is the one in use.
    EXPECT_TRUE(desc.ddsCaps.dwCaps & DDSCAPS_SYSTEMMEMORY);
}

// Construction can fail and still give back a screen, so a null check is not enough and callers
// have to look at getLastResult(). The cases stop it at three points: listing the formats, finding
// a capable driver and creating the surface.
TEST_F(Screen3DConstructionTest, FailedConstructionStaysAndIsReportedOnEveryCall)
{
    // A null `failing` means that no fault is set and the empty list of depths alone causes the
    // failure. `firstError` is the line that tells the causes apart, as all three share the same
    // result and the same closing errors.
    struct Case {
        const char* name;
        std::vector<DWORD> softwareDepths;
        const char* failing;
        int expected;
        const char* firstError;
    };
    const Case cases[] = {
        {"no z-buffer format at all", {16}, "IDirect3D3::EnumZBufferFormats", TORVIK_NO_ZBUFFER,
            "0 Error: No ZBuffer bit depth available."},
        {"DirectDraw without z-buffers", {}, nullptr, TORVIK_NO_ZBUFFER,
            "0 Error: DirectDraw has no ZBuffer capabilities."},
        {"z-buffer refused twice", {16}, "IDirectDraw4::CreateSurface", TORVIK_NO_ZBUFFER,
            "0 Warning: Failed to create ZBuffer, retry in system memory."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The current settings are read, changed in one field and written back whole, so the rest
        // of the driver stays as it was.
        vm::DisplayDriverSettings driver = vm::primaryDriver();
        driver.softwareZBufferDepths = c.softwareDepths;
        vm::setPrimaryDriver(driver);
        ASSERT_NE(open(width, height, 0, TORVIK_CONSOLE_SYSTEM_MEMORY), nullptr);
        if (c.failing)
            vm::failNext(c.failing, DDERR_OUTOFMEMORY, 2);
        Screen3D* first = initScreen3D();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->getLastResult(), c.expected);
        expectLoggedInOrder(
            {c.firstError, "0 Error: Failed to create ZBuffer.", "0 Error: Failed to create 3D Screen."});
        // The failed screen stays attached to the console. The second initScreen3D returns the
        // same object and does not build again, but it logs the final error once more, hence the
        // count of 2.
        EXPECT_EQ(getConsole()->getScreen3D(), first);
        EXPECT_EQ(initScreen3D(), first);
        EXPECT_EQ(countLogged("0 Error: Failed to create 3D Screen."), 2);
        // A screen without a device answers its calls without touching one.
        EXPECT_EQ(first->getDevice(), nullptr);
        EXPECT_NE(first->beginScene(), D3D_OK);
        EXPECT_EQ(first->beginBatch(), 0);
        EXPECT_EQ(first->flushBatch(), 0);
        EXPECT_FALSE(first->isBatching());
        // A camera needs a working device, so none is made even though the console has a 3D screen
        // object.
        EXPECT_EQ(newCamera(), nullptr);
        DestroyConsole(getConsole());
        pump();
        std::remove("torvik.log");
        vm::clearFaults();
        vm::resetDisplay();
    }
}

// Without a console there is nothing to hold a 3D screen, and the camera and light factories must
// answer with null rather than reach through a missing console.
TEST_F(Screen3DConstructionTest, NoConsoleNoScreen)
{
    EXPECT_EQ(initScreen3D(), nullptr);
    EXPECT_EQ(newCamera(), nullptr);
    EXPECT_EQ(newPointLight({0, 0, 0}, {1, 1, 1}, 10), nullptr);
}

TEST_F(Screen3DConstructionTest, SoftwareDeviceStartsWithThePlainStates)
{
    ASSERT_NE(openScreen3D(true), nullptr);
    // A dark grey: 16 of 255 in each of red, green and blue.
    EXPECT_EQ(lightState(D3DLIGHTSTATE_AMBIENT), 0x00101010u);
    // Direct3D material handles are never 0, so any other value shows that a material has been
    // set.
    EXPECT_NE(lightState(D3DLIGHTSTATE_MATERIAL), 0u);
    EXPECT_EQ(stageState(D3DTSS_COLORARG1), D3DTA_TEXTURE);
    EXPECT_EQ(stageState(D3DTSS_COLORARG2), D3DTA_DIFFUSE);
    // SELECTARG1 passes the first argument, the texture, through unchanged, so the diffuse second
    // argument has no effect until the operation changes. The hardware path uses MODULATE, which
    // multiplies the two.
    EXPECT_EQ(stageState(D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_SELECTARG1));
    EXPECT_EQ(stageState(D3DTSS_MINFILTER), static_cast<DWORD>(D3DTFN_POINT));
    EXPECT_EQ(stageState(D3DTSS_MAGFILTER), static_cast<DWORD>(D3DTFG_POINT));
    EXPECT_EQ(stageState(D3DTSS_MIPFILTER), static_cast<DWORD>(D3DTFP_POINT));
    EXPECT_EQ(renderState(D3DRENDERSTATE_COLORKEYENABLE), static_cast<DWORD>(TRUE));
    EXPECT_EQ(renderState(D3DRENDERSTATE_ZENABLE), static_cast<DWORD>(D3DZB_TRUE));
    EXPECT_EQ(renderState(D3DRENDERSTATE_ZWRITEENABLE), static_cast<DWORD>(TRUE));
    EXPECT_EQ(renderState(D3DRENDERSTATE_SHADEMODE), static_cast<DWORD>(D3DSHADE_GOURAUD));
    EXPECT_EQ(renderState(D3DRENDERSTATE_DITHERENABLE), static_cast<DWORD>(FALSE));
    EXPECT_EQ(renderState(D3DRENDERSTATE_SPECULARENABLE), static_cast<DWORD>(FALSE));
    // Samples of the identity matrix: ones on the diagonal and no translation.
    D3DMATRIX world = transform(D3DTRANSFORMSTATE_WORLD);
    EXPECT_EQ(world._11, 1.0f);
    EXPECT_EQ(world._44, 1.0f);
    EXPECT_EQ(world._41, 0.0f);
}

// Follows one kind of bitmap through three stages: refused before the 3D screen exists, usable as
// a render target while it does, and refused again on a new console that has none.
TEST_F(Screen3DConstructionTest, RenderTargetBitmapsGetAZBufferOnlyWhileThe3DScreenExists)
{
    ASSERT_NE(open(width, height, 0, TORVIK_CONSOLE_SYSTEM_MEMORY), nullptr);
    Drawable* before = newBitmap(64, 32, 4);
    ASSERT_NE(before, nullptr);
    // A refused bitmap is still an object with an error in getLastResult(), so it has to be
    // released like a good one.
    EXPECT_NE(before->getLastResult(), 0) << "no 3D screen: no z-buffer format to follow";
    before->release();
    ASSERT_NE(initScreen3D(), nullptr);
    Drawable* target = newBitmap(64, 32, 4);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->getLastResult(), 0);
    // Drawn into the target, cut to its size; the screen's back buffer is left alone.
    Screen3D* screen3D = getConsole()->getScreen3D();
    Camera* camera = newCamera();
    ASSERT_NE(camera, nullptr);
    // The viewport cleared and drawn through below belongs to the camera, so it is activated
    // before the target is changed.
    ASSERT_EQ(camera->activate(), D3D_OK);
    EXPECT_EQ(screen3D->setRenderTarget(target), D3D_OK);
    // The target's own z-buffer is cleared with it.
    ASSERT_EQ(screen3D->clearViewport(camera), D3D_OK);
    ASSERT_EQ(screen3D->beginScene(), D3D_OK);
    // Reaches well past the 64 x 32 target, so the drawing has to be clipped. The pixels that
    // remain run from (8, 4) to (63, 31).
    const Rect most{8, 4, 300, 200};
    const float uv[2] = {0, 0};
    screen3D->drawQuad(nullptr, &most, uv, uv);
    ASSERT_EQ(screen3D->endScene(), D3D_OK);
    ASSERT_EQ(target->lock(0, 0), 0);
    // Colours are made by the target itself, so the comparison holds in its own pixel format. An
    // untextured quad is drawn in white.
    const uint16_t white = target->makeColor(255, 255, 255);
    // Rows come first, then columns: the first and last pixels inside the clipped quad, then the
    // ones just above and just left of its corner, which must still be black.
    EXPECT_EQ(target->getRow(4)[8], white);
    EXPECT_EQ(target->getRow(31)[63], white);
    EXPECT_EQ(target->getRow(3)[8], 0);
    EXPECT_EQ(target->getRow(4)[7], 0);
    target->unlock();
    // Fully black pixels prove that neither the clear nor the quad went to the screen while the
    // target was set.
    auto pixels = backBuffer();
    EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](uint16_t p) { return p == 0; }));
    // The console's screen is made the target again before the bitmap is released below.
    EXPECT_EQ(screen3D->setRenderTarget(getConsole()->getScreen()), D3D_OK);
    camera->release();
    target->release();
    // The console ends its 3D screen, and with it the z-buffer that render targets follow.
    DestroyConsole(getConsole());
    pump();
    ASSERT_NE(open(width, height, 0, TORVIK_CONSOLE_SYSTEM_MEMORY), nullptr);
    // The new console starts without a 3D screen, so the refusal that follows shows that no
    // z-buffer format was carried over from the old one.
    EXPECT_EQ(getConsole()->getScreen3D(), nullptr);
    Drawable* after = newBitmap(64, 32, 4);
    ASSERT_NE(after, nullptr);
    EXPECT_NE(after->getLastResult(), 0);
    after->release();
}
