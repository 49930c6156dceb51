// The display side: drivers, capabilities, modes, cooperative levels, primaries with a flip
// chain, what reaches the screen (the virtual machine's last frame), clippers and gamma.
#include "DirectDrawFixture.h"

#include "platform/gdi.h"
#include "platform/host.h"

#include <string>

namespace {

LRESULT quietProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }

HWND makeWindow(int x, int y, int w, int h)
{
    // A class name can be registered only once per process, and several tests make windows, so the
    // flag skips the registration after the first call.
    static bool registered = false;
    if (!registered) {
        WNDCLASSEXA wc{};
        wc.cbSize = WNDCLASSEXA_SIZE;
        wc.lpfnWndProc = quietProc;
        wc.lpszClassName = "DisplayTest";
        RegisterClassExA(&wc);
        registered = true;
    }
    // WS_POPUP gives no caption or border, so the client area can be exactly w by h, the size at
    // which the windowed test checks single pixels. The caller owns the handle and destroys it at
    // the end of its test.
    return CreateWindowExA(
        0, "DisplayTest", "test", WS_POPUP | WS_VISIBLE, x, y, w, h, nullptr, nullptr, nullptr, nullptr);
}

struct Listed {
    std::vector<std::string> names;
    std::vector<bool> withGuid;
};

// Copies the description into a string but keeps only whether a GUID came with it, because a null
// GUID marks the primary driver. TRUE equals DDENUMRET_OK and asks for the next driver.
BOOL listDriver(GUID* guid, LPSTR description, LPSTR, LPVOID context)
{
    auto* l = static_cast<Listed*>(context);
    l->names.push_back(description);
    l->withGuid.push_back(guid != nullptr);
    return TRUE;
}

// Appends a copy of each mode to the caller's vector, so a vector used for two enumerations has to
// be cleared in between.
HRESULT collectMode(LPDDSURFACEDESC2 mode, LPVOID context)
{
    static_cast<std::vector<DDSURFACEDESC2>*>(context)->push_back(*mode);
    return DDENUMRET_OK;
}

}  // namespace

class DisplayTest : public DirectDrawFixture {
protected:
    // Some tests switch the simulated desktop to another size and to 32 bits. Once the fixture has
    // cleaned up, it goes back to 1024x768 at 16 bits, which is what the windowed test (width
    // 1024) and the surface tests (565 as default format) expect.
    void TearDown() override
    {
        DirectDrawFixture::TearDown();
        platform::testing::setDesktop(1024, 768, 16);
    }

    // With 0 back buffers this makes a plain primary that cannot flip; with 1 or more it adds the
    // count and the FLIP and COMPLEX capabilities that a flip chain needs. A failure is recorded
    // and null returned. EXPECT is used because ASSERT needs a function that returns void.
    IDirectDrawSurface4* primary(DWORD backBuffers)
    {
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof desc;
        desc.dwFlags = DDSD_CAPS | (backBuffers ? DDSD_BACKBUFFERCOUNT : 0);
        desc.dwBackBufferCount = backBuffers;
        desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | (backBuffers ? DDSCAPS_FLIP | DDSCAPS_COMPLEX : 0);
        IDirectDrawSurface4* s = nullptr;
        EXPECT_EQ(dd->CreateSurface(&desc, &s, nullptr), DD_OK);
        // The new reference goes into the fixture's list, so the tests do not release the primary
        // themselves.
        if (s)
            made.push_back(s);
        return s;
    }
};

TEST_F(DisplayTest, DriversAreListedAndChosenByGuid)
{
    platform::testing::DisplayDriverSettings a, b;
    b.name = "second";
    b.description = "Second Card";
    b.guid = GUID{0x12345678, 1, 2, {1, 2, 3, 4, 5, 6, 7, 8}};
    b.videoMemory = 4u << 20;
    b.has3D = true;
    b.halZBufferDepths = {16};
    // The first entry, left at its defaults, becomes the primary driver and is listed with a null
    // GUID; the second is reachable only through its own GUID.
    platform::testing::setDisplayDrivers({a, b});
    Listed listed;
    ASSERT_EQ(DirectDrawEnumerateA(listDriver, &listed), DD_OK);
    ASSERT_EQ(listed.names.size(), 2u);
    EXPECT_EQ(listed.names[1], "Second Card");
    EXPECT_FALSE(listed.withGuid[0]);
    EXPECT_TRUE(listed.withGuid[1]);

    IDirectDraw* second = nullptr;
    ASSERT_EQ(DirectDrawCreate(&b.guid, &second, nullptr), DD_OK);
    IDirectDraw4* four = nullptr;
    ASSERT_EQ(second->QueryInterface(IID_IDirectDraw4, reinterpret_cast<void**>(&four)), DD_OK);
    // The IDirectDraw4 pointer holds its own reference, so the object lives on until four is
    // released.
    second->Release();
    DDCAPS hal{}, hel{};
    hal.dwSize = hel.dwSize = sizeof(DDCAPS);
    ASSERT_EQ(four->GetCaps(&hal, &hel), DD_OK);
    EXPECT_TRUE(hal.dwCaps & DDCAPS_3D);
    EXPECT_EQ(hal.dwVidMemTotal, 4u << 20);
    EXPECT_TRUE(hal.ddsCaps.dwCaps & DDSCAPS_ZBUFFER);
    // The settings for this driver do not mention gamma, so this also pins down that gamma support
    // is on by default.
    EXPECT_TRUE(hal.dwCaps2 & DDCAPS2_PRIMARYGAMMA);
    four->Release();

    GUID unknown{9, 9, 9, {9}};
    IDirectDraw* none = nullptr;
    EXPECT_EQ(DirectDrawCreate(&unknown, &none, nullptr), DDERR_INVALIDDIRECTDRAWGUID);
    // dwSize is left at 0 here. GetCaps checks the size before filling the structure, which is why
    // both structures above had theirs set first.
    DDCAPS wrong{};
    EXPECT_EQ(dd->GetCaps(&wrong, nullptr), DDERR_INVALIDPARAMS);
}

TEST_F(DisplayTest, ModesAreEveryResolutionAt16BitsAndTheDesktopDepth)
{
    platform::testing::setDisplayResolutions({{640, 480}, {800, 600}});
    // 1280x1024 is not in the resolution list above, so the enumeration has to add it by itself.
    platform::testing::setDesktop(1280, 1024, 32);
    std::vector<DDSURFACEDESC2> modes;
    ASSERT_EQ(dd->EnumDisplayModes(DDEDM_REFRESHRATES, nullptr, &modes, collectMode), DD_OK);
    ASSERT_EQ(modes.size(), 6u);  // three resolutions (the desktop's own too) at 16 and 32 bits
    int sixteen = 0;
    for (const DDSURFACEDESC2& m : modes) {
        EXPECT_EQ(m.dwSize, DDSURFACEDESC2_SIZE);
        EXPECT_EQ(m.dwRefreshRate, 60u);
        if (m.ddpfPixelFormat.dwRGBBitCount == 16) {
            ++sixteen;
            // Six green bits: the 16-bit modes are reported as 565 even though the desktop runs at
            // 32 bits.
            EXPECT_EQ(m.ddpfPixelFormat.dwGBitMask, 0x07E0u);
        }
    }
    EXPECT_EQ(sixteen, 3);
    DDSURFACEDESC2 only{};
    only.dwSize = sizeof only;
    // dwFlags says which fields filter the modes, here the width alone. Only 800x600 fits, once at
    // 16 and once at 32 bits, hence 2.
    only.dwFlags = DDSD_WIDTH;
    only.dwWidth = 800;
    // collectMode appends, so without this the six earlier modes would be counted too.
    modes.clear();
    ASSERT_EQ(dd->EnumDisplayModes(0, &only, &modes, collectMode), DD_OK);
    EXPECT_EQ(modes.size(), 2u);
}

TEST_F(DisplayTest, FullScreenModeFlipChainAndPresentedFrames)
{
    HWND window = makeWindow(0, 0, 640, 480);
    ASSERT_NE(window, nullptr);
    // The mode can be changed only by an object that holds the exclusive level, so the same kind
    // of call succeeds only after SetCooperativeLevel.
    EXPECT_EQ(dd->SetDisplayMode(640, 480, 16, 0, 0), DDERR_NOEXCLUSIVEMODE);
    ASSERT_EQ(dd->SetCooperativeLevel(window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT), DD_OK);
    EXPECT_EQ(dd->SetDisplayMode(641, 480, 16, 0, 0), DDERR_INVALIDMODE);
    ASSERT_EQ(dd->SetDisplayMode(640, 480, 16, 0, 0), DD_OK);
    auto mode = platform::testing::currentDisplayMode();
    EXPECT_TRUE(mode.fullScreen);
    EXPECT_EQ(mode.width, 640);
    EXPECT_EQ(mode.bitsPerPixel, 16);

    IDirectDrawSurface4* front = primary(1);
    ASSERT_NE(front, nullptr);
    DDSCAPS2 want{DDSCAPS_BACKBUFFER, 0, 0, 0};
    IDirectDrawSurface4* back = nullptr;
    ASSERT_EQ(front->GetAttachedSurface(&want, &back), DD_OK);
    // GetAttachedSurface adds a reference for the caller; the fixture's list takes it over.
    made.push_back(back);
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    // No size was given for the chain: the back buffer takes it from the display mode set above.
    ASSERT_EQ(back->GetSurfaceDesc(&desc), DD_OK);
    EXPECT_EQ(desc.dwWidth, 640u);
    EXPECT_EQ(desc.dwHeight, 480u);

    DDBLTFX f = fx();
    f.dwFillColor = 0xF800;
    ASSERT_EQ(back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &f), DD_OK);
    // The frame counter may already have moved, so the flip is checked as one step from this value
    // rather than against a fixed number.
    int before = platform::testing::lastPresentedFrame().count;
    // Flip exchanges the memory behind the two surfaces while the pointers stay the same. front
    // now shows the red fill, and back refers to the memory that was on screen before, which still
    // holds 0.
    ASSERT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DD_OK);
    auto frame = platform::testing::lastPresentedFrame();
    EXPECT_EQ(frame.count, before + 1);
    ASSERT_EQ(frame.width, 640);
    ASSERT_EQ(frame.height, 480);
    EXPECT_EQ(frame.pixels[0], 0xF800);
    // 0xF800 has all five red bits set, and 31 of 31 expands to 255 in the 8-bit copy of the
    // frame.
    EXPECT_EQ(frame.rgb[0], 255);
    EXPECT_EQ(frame.rgb[1], 0);
    // The old front buffer is now drawn into.
    EXPECT_EQ(read(back)[0], 0);

    // The next two flips report a busy device, even with DDFLIP_WAIT, and the third goes through.
    // A caller's retry loop can be tested this way.
    platform::testing::setFlipBusy(2);
    EXPECT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DDERR_WASSTILLDRAWING);
    EXPECT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DDERR_WASSTILLDRAWING);
    EXPECT_EQ(front->Flip(nullptr, DDFLIP_WAIT), DD_OK);

    platform::testing::loseAllSurfaces();
    EXPECT_EQ(front->Flip(nullptr, 0), DDERR_SURFACELOST);
    // Restoring the back buffer restores its chain.
    ASSERT_EQ(back->Restore(), DD_OK);
    EXPECT_EQ(front->IsLost(), DD_OK);

    ASSERT_EQ(dd->RestoreDisplayMode(), DD_OK);
    EXPECT_FALSE(platform::testing::currentDisplayMode().fullScreen);
    DestroyWindow(window);
}

TEST_F(DisplayTest, GammaRampIsAppliedToThePresentedFrame)
{
    HWND window = makeWindow(0, 0, 320, 240);
    ASSERT_EQ(dd->SetCooperativeLevel(window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
    ASSERT_EQ(dd->SetDisplayMode(320, 240, 16, 0, 0), DD_OK);
    IDirectDrawSurface4* front = primary(1);
    IDirectDrawGammaControl* gamma = nullptr;
    ASSERT_EQ(front->QueryInterface(IID_IDirectDrawGammaControl, reinterpret_cast<void**>(&gamma)), DD_OK);
    DDGAMMARAMP ramp{};
    ASSERT_EQ(gamma->GetGammaRamp(0, &ramp), DD_OK);
    // The default ramp is the identity: entry i is i * 257, so 1 gives 257 and 255 gives 65535.
    EXPECT_EQ(ramp.red[255], 65535);
    EXPECT_EQ(ramp.green[1], 257);
    // White (0xFFFF) looks up entry 255 in each channel. Red becomes 255 * 128 = 32640, which is
    // 127 in 8 bits; green and blue become 65535 - 255 * 257 = 0. Those are the three values
    // expected in the frame below.
    for (int i = 0; i < 256; ++i) {
        ramp.red[i] = static_cast<WORD>(i * 128);  // half
        ramp.green[i] = ramp.blue[i] = static_cast<WORD>(65535 - i * 257);  // inverted
    }
    ASSERT_EQ(gamma->SetGammaRamp(0, &ramp), DD_OK);
    DDBLTFX f = fx();
    f.dwFillColor = 0xFFFF;
    DDSCAPS2 want{DDSCAPS_BACKBUFFER, 0, 0, 0};
    IDirectDrawSurface4* back = nullptr;
    ASSERT_EQ(front->GetAttachedSurface(&want, &back), DD_OK);
    ASSERT_EQ(back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &f), DD_OK);
    ASSERT_EQ(front->Flip(nullptr, 0), DD_OK);
    auto frame = platform::testing::lastPresentedFrame();
    EXPECT_EQ(frame.rgb[0], 127);
    EXPECT_EQ(frame.rgb[1], 0);
    EXPECT_EQ(frame.rgb[2], 0);
    gamma->Release();
    // This reference was not put into the fixture's list, so it is released here.
    back->Release();

    platform::testing::DisplayDriverSettings plain;
    plain.gamma = false;
    // The changed setting is read through a newly created object; a null GUID selects the primary
    // driver.
    platform::testing::setPrimaryDriver(plain);
    IDirectDraw* other = nullptr;
    ASSERT_EQ(DirectDrawCreate(nullptr, &other, nullptr), DD_OK);
    DDCAPS caps{};
    caps.dwSize = sizeof caps;
    IDirectDraw4* four = nullptr;
    ASSERT_EQ(other->QueryInterface(IID_IDirectDraw4, reinterpret_cast<void**>(&four)), DD_OK);
    ASSERT_EQ(four->GetCaps(&caps, nullptr), DD_OK);
    EXPECT_FALSE(caps.dwCaps2 & DDCAPS2_PRIMARYGAMMA);
    four->Release();
    other->Release();
    DestroyWindow(window);
}

TEST_F(DisplayTest, WindowedPrimaryShowsTheClientAreaThroughTheClipper)
{
    HWND window = makeWindow(100, 50, 64, 32);
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(dd->SetCooperativeLevel(window, DDSCL_NORMAL), DD_OK);
    IDirectDrawSurface4* front = primary(0);
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    ASSERT_EQ(front->GetSurfaceDesc(&desc), DD_OK);
    // A windowed primary stands for the whole desktop, not for the window, so blits to it use
    // screen coordinates.
    EXPECT_EQ(desc.dwWidth, 1024u);  // the desktop
    IDirectDrawClipper* clipper = nullptr;
    ASSERT_EQ(dd->CreateClipper(0, &clipper, nullptr), DD_OK);
    ASSERT_EQ(clipper->SetHWnd(0, window), DD_OK);
    ASSERT_EQ(front->SetClipper(clipper), DD_OK);
    // The surface keeps its own reference to the clipper, so the local one can go at once.
    clipper->Release();

    IDirectDrawSurface4* back = pattern(64, 32);
    RECT client{};
    GetClientRect(window, &client);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    // Moves the client area to screen coordinates: a 64x32 client at (100, 50) gives the rectangle
    // 100, 50, 164, 82. The presented frame holds just this part of the desktop.
    RECT target{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
    ASSERT_EQ(front->Blt(&target, back, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    auto frame = platform::testing::lastPresentedFrame();
    ASSERT_EQ(frame.width, client.right);
    ASSERT_EQ(frame.height, client.bottom);
    EXPECT_EQ(frame.window, window);
    // The exact pixels hold only if the window got the size it asked for. The pattern is y * 256 +
    // x + 1, so the last pixel, row 31 and column 63, is 7936 + 63 + 1 = 8000.
    if (client.right == 64 && client.bottom == 32) {
        EXPECT_EQ(frame.pixels[0], 1);
        EXPECT_EQ(frame.pixels[31 * 64 + 63], 31 * 256 + 63 + 1);
    }
    // Blits reaching past the window are clipped to it, not refused.
    RECT wide{0, 0, 1024, 768};
    EXPECT_EQ(front->Blt(&wide, back, nullptr, DDBLT_WAIT, nullptr), DD_OK);
    // BltFast does no clipping, so it is refused while a clipper is attached, whatever the
    // position.
    EXPECT_EQ(front->BltFast(0, 0, back, nullptr, 0), DDERR_BLTFASTCANTCLIP);
    DestroyWindow(window);
}

TEST_F(DisplayTest, ThirtyTwoBitDesktopPrimaryTakesGdiCopiesOfA555BackBuffer)
{
    // Has to come before the primary is created, as the primary takes its format from the desktop.
    platform::testing::setDesktop(800, 600, 32);
    IDirectDrawSurface4* front = primary(0);
    DDPIXELFORMAT f{};
    f.dwSize = sizeof f;
    ASSERT_EQ(front->GetPixelFormat(&f), DD_OK);
    EXPECT_EQ(f.dwRGBBitCount, 32u);
    DDPIXELFORMAT f555 = format16(0x7C00, 0x03E0, 0x001F);
    IDirectDrawSurface4* back = surface(4, 4, DDSCAPS_OFFSCREENPLAIN, &f555);
    write(back, std::vector<uint16_t>(16, 0x7C00));
    // Blt does not convert between pixel formats, so a 555 source is refused by the 32-bit
    // primary. The GDI copy below does convert.
    EXPECT_EQ(front->Blt(nullptr, back, nullptr, DDBLT_WAIT, nullptr), DDERR_INVALIDPIXELFORMAT);
    HDC from = nullptr, to = nullptr;
    ASSERT_EQ(back->GetDC(&from), DD_OK);
    ASSERT_EQ(front->GetDC(&to), DD_OK);
    EXPECT_TRUE(BitBlt(to, 10, 20, 4, 4, from, 0, 0, SRCCOPY));
    // Both device contexts are given back before the frame is read, the last one taken first.
    ASSERT_EQ(front->ReleaseDC(to), DD_OK);
    ASSERT_EQ(back->ReleaseDC(from), DD_OK);
    auto frame = platform::testing::lastPresentedFrame();
    ASSERT_EQ(frame.width, 800);
    EXPECT_EQ(frame.bitsPerPixel, 32);
    // rgb holds three bytes per pixel: row 20, column 10 is pixel 16010 and starts at byte 48030.
    size_t i = (20 * 800 + 10) * 3;
    EXPECT_EQ(frame.rgb[i], 255);
    EXPECT_EQ(frame.rgb[i + 1], 0);
    // pixels holds 565 values even for a 32-bit frame, so the red that began as 0x7C00 in 555
    // reads as 0xF800.
    EXPECT_EQ(frame.pixels[20 * 800 + 10], 0xF800);
}

TEST_F(DisplayTest, CooperativeLevelsAreChecked)
{
    HWND window = makeWindow(0, 0, 10, 10);
    // Three refusals in turn: normal and exclusive exclude each other, exclusive needs full screen
    // with it, and full screen needs a window.
    EXPECT_EQ(dd->SetCooperativeLevel(window, DDSCL_NORMAL | DDSCL_EXCLUSIVE), DDERR_INVALIDPARAMS);
    EXPECT_EQ(dd->SetCooperativeLevel(window, DDSCL_EXCLUSIVE), DDERR_INVALIDPARAMS);
    EXPECT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DDERR_NOHWND);
    ASSERT_EQ(dd->SetCooperativeLevel(window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
    IDirectDraw* other = nullptr;
    ASSERT_EQ(DirectDrawCreate(nullptr, &other, nullptr), DD_OK);
    // Exclusive mode belongs to one object at a time. The same window is passed, so the refusal
    // comes from dd still holding the level.
    EXPECT_EQ(other->SetCooperativeLevel(window, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN),
        DDERR_EXCLUSIVEMODEALREADYSET);
    other->Release();
    IDirectDrawSurface4* front = primary(0);
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    IDirectDrawSurface4* second = nullptr;
    EXPECT_EQ(dd->CreateSurface(&desc, &second, nullptr), DDERR_PRIMARYSURFACEALREADYEXISTS);
    // The primary was made with no back buffers, so there is nothing to flip to.
    EXPECT_EQ(front->Flip(nullptr, 0), DDERR_NOTFLIPPABLE);
    DestroyWindow(window);
}
