// Memory surfaces: creation, descriptions and pitch, locks, colour keys, lost surfaces,
// attachments and failure injection.
#include "DirectDrawFixture.h"

using SurfaceTest = DirectDrawFixture;

TEST_F(SurfaceTest, DescriptionReportsSizeFormatAndAPaddedPitch)
{
    // bytes is the size of one pixel, needed for the pitch check because the descriptor gives only
    // bits.
    struct Case {
        int w, h;
        DDPIXELFORMAT f;
        int bytes;
    } cases[] = {
        {640, 480, format16(0xF800, 0x07E0, 0x001F), 2},
        {1, 1, format16(0x7C00, 0x03E0, 0x001F), 2},
        {33, 7, format16(0x0F00, 0x00F0, 0x000F), 2},
        {10, 3, format16(0xFF0000, 0x00FF00, 0x0000FF, 32), 4},
    };
    for (const Case& c : cases) {
        IDirectDrawSurface4* s = surface(c.w, c.h, DDSCAPS_OFFSCREENPLAIN, &c.f);
        ASSERT_NE(s, nullptr);
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof desc;
        ASSERT_EQ(s->GetSurfaceDesc(&desc), DD_OK);
        EXPECT_EQ(desc.dwWidth, static_cast<DWORD>(c.w));
        EXPECT_EQ(desc.dwHeight, static_cast<DWORD>(c.h));
        EXPECT_EQ(desc.ddpfPixelFormat.dwRBitMask, c.f.dwRBitMask);
        EXPECT_EQ(desc.ddpfPixelFormat.dwRGBBitCount, c.f.dwRGBBitCount);
        // Code that assumes pitch = width × bytes per pixel is caught.
        EXPECT_GT(desc.lPitch, c.w * c.bytes);
        // Together the two checks ask for a multiple of 16 strictly above the row size. A row of
        // 640 pixels takes 1280 bytes, already a multiple of 16, so its pitch must be at least
        // 1296; 33 pixels take 66 bytes and need at least 80.
        EXPECT_EQ(desc.lPitch % 16, 0);
    }
}

TEST_F(SurfaceTest, WithoutFormatASurfaceTakesTheDesktopFormat)
{
    // No format is passed, so the result follows the simulated desktop, which must be at 16 bits
    // for these masks to hold.
    IDirectDrawSurface4* s = surface(8, 8);
    DDPIXELFORMAT f{};
    f.dwSize = sizeof f;
    ASSERT_EQ(s->GetPixelFormat(&f), DD_OK);
    EXPECT_EQ(f.dwRGBBitCount, 16u);
    EXPECT_EQ(f.dwRBitMask, 0xF800u);
    EXPECT_EQ(f.dwGBitMask, 0x07E0u);
}

TEST_F(SurfaceTest, BadDescriptionsAreRefused)
{
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH;
    desc.dwWidth = 10;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    // A non-null start value shows that CreateSurface itself sets the pointer to null when it
    // fails. The first failure is due to the height missing from dwFlags.
    IDirectDrawSurface4* s = reinterpret_cast<IDirectDrawSurface4*>(1);
    EXPECT_EQ(dd->CreateSurface(&desc, &s, nullptr), DDERR_INVALIDPARAMS);
    EXPECT_EQ(s, nullptr);

    // Completes the description so that the pixel format is the only thing left to refuse.
    desc.dwFlags |= DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.dwHeight = 10;
    desc.ddpfPixelFormat = format16(0xF800, 0xF800, 0x001F);  // overlapping masks
    EXPECT_EQ(dd->CreateSurface(&desc, &s, nullptr), DDERR_INVALIDPIXELFORMAT);
    // These masks reach up to bit 15 and do not fit in the 8 bits per pixel claimed here.
    desc.ddpfPixelFormat = format16(0xF800, 0x07E0, 0x001F, 8);
    EXPECT_EQ(dd->CreateSurface(&desc, &s, nullptr), DDERR_INVALIDPIXELFORMAT);
    // The pixel format is still the bad one from above, yet the answer is now INVALIDPARAMS: the
    // structure size is checked first.
    desc.dwSize = 100;
    EXPECT_EQ(dd->CreateSurface(&desc, &s, nullptr), DDERR_INVALIDPARAMS);
}

TEST_F(SurfaceTest, LockGivesAddressAndPitchUntilUnlock)
{
    IDirectDrawSurface4* s = surface(4, 3);
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    ASSERT_EQ(s->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    ASSERT_NE(desc.lpSurface, nullptr);
    // The pitch counts bytes and includes padding, so the step to the next row is made on a byte
    // pointer before the cast to 16-bit pixels.
    auto* row1 = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(desc.lpSurface) + desc.lPitch);
    row1[2] = 0xBEEF;
    DDSURFACEDESC2 again{};
    again.dwSize = sizeof again;
    // DDLOCK_WAIT does not help against a lock already held, as only Unlock ends it. GetDC needs
    // the same access and is refused in the same way.
    EXPECT_EQ(s->Lock(nullptr, &again, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
    HDC dc = nullptr;
    EXPECT_EQ(s->GetDC(&dc), DDERR_SURFACEBUSY);
    ASSERT_EQ(s->Unlock(nullptr), DD_OK);
    EXPECT_EQ(s->Unlock(nullptr), DDERR_NOTLOCKED);
    // read returns the rows without padding, so row 1, column 2 of a surface 4 wide is element 6.
    EXPECT_EQ(read(s)[1 * 4 + 2], 0xBEEF);

    desc.dwSize = 0;
    EXPECT_EQ(s->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DDERR_INVALIDPARAMS);
    // The right edge, 5, lies beyond the width of 4. The rectangle is refused, not cut to fit.
    RECT outside{2, 0, 5, 1};
    // The size is put back first, or the call would fail for the zero size instead of the
    // rectangle.
    desc.dwSize = sizeof desc;
    EXPECT_EQ(s->Lock(&outside, &desc, DDLOCK_WAIT, nullptr), DDERR_INVALIDRECT);
}

TEST_F(SurfaceTest, ColourKeyIsStoredAndReported)
{
    IDirectDrawSurface4* s = surface(2, 2);
    DDCOLORKEY key{};
    // A new surface has no key, which is reported as an error and not as a key of 0.
    EXPECT_EQ(s->GetColorKey(DDCKEY_SRCBLT, &key), DDERR_NOCOLORKEY);
    setKey(s, 0x1234);
    ASSERT_EQ(s->GetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    EXPECT_EQ(key.dwColorSpaceLowValue, 0x1234u);
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    ASSERT_EQ(s->GetSurfaceDesc(&desc), DD_OK);
    EXPECT_TRUE(desc.dwFlags & DDSD_CKSRCBLT);
    // A single colour is stored as a range whose low and high ends are equal.
    EXPECT_EQ(desc.ddckCKSrcBlt.dwColorSpaceHighValue, 0x1234u);
    // A true range, with different ends, is refused: only single-colour keys are supported.
    DDCOLORKEY range{1, 5};
    EXPECT_EQ(s->SetColorKey(DDCKEY_SRCBLT, &range), DDERR_NOCOLORKEYHW);
}

TEST_F(SurfaceTest, LostSurfacesRefuseWorkUntilRestored)
{
    IDirectDrawSurface4* a = pattern(4, 4);
    IDirectDrawSurface4* b = surface(4, 4);
    platform::testing::loseAllSurfaces();
    EXPECT_EQ(a->IsLost(), DDERR_SURFACELOST);
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    EXPECT_EQ(a->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DDERR_SURFACELOST);
    // Source and destination are both lost here. Further down, with only a restored, the same call
    // still fails, so either one being lost is enough.
    EXPECT_EQ(b->BltFast(0, 0, a, nullptr, DDBLTFAST_WAIT), DDERR_SURFACELOST);
    HDC dc = nullptr;
    EXPECT_EQ(a->GetDC(&dc), DDERR_SURFACELOST);
    ASSERT_EQ(a->Restore(), DD_OK);
    EXPECT_EQ(a->IsLost(), DD_OK);
    // The destination is still lost.
    EXPECT_EQ(b->BltFast(0, 0, a, nullptr, DDBLTFAST_WAIT), DDERR_SURFACELOST);
    ASSERT_EQ(dd->RestoreAllSurfaces(), DD_OK);
    EXPECT_EQ(b->BltFast(0, 0, a, nullptr, DDBLTFAST_WAIT), DD_OK);
    // Compares the two surfaces with each other, so the test does not say whether the pattern
    // survives the loss.
    EXPECT_EQ(read(b), read(a));
}

TEST_F(SurfaceTest, InjectedFaultsAnswerOnce)
{
    IDirectDrawSurface4* s = surface(2, 2);
    // The fault is chosen by interface and method name and used up by the first matching call. The
    // second Lock really locks, so it needs its Unlock.
    platform::testing::failNext("IDirectDrawSurface4::Lock", DDERR_SURFACEBUSY);
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    EXPECT_EQ(s->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
    EXPECT_EQ(s->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    EXPECT_EQ(s->Unlock(nullptr), DD_OK);
    platform::testing::failNext("IDirectDraw4::CreateSurface", DDERR_OUTOFMEMORY);
    DDSURFACEDESC2 make{};
    make.dwSize = sizeof make;
    make.dwFlags = DDSD_WIDTH | DDSD_HEIGHT;
    make.dwWidth = make.dwHeight = 4;
    IDirectDrawSurface4* t = nullptr;
    EXPECT_EQ(dd->CreateSurface(&make, &t, nullptr), DDERR_OUTOFMEMORY);
}

TEST_F(SurfaceTest, ZBufferAttachesOnceAndIsFoundAgain)
{
    IDirectDrawSurface4* target
        = surface(16, 8, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE | DDSCAPS_SYSTEMMEMORY);
    DDPIXELFORMAT z{};
    z.dwSize = sizeof z;
    // A depth format is described by the z flag, depth and mask; the RGB fields stay 0.
    z.dwFlags = DDPF_ZBUFFER;
    z.dwZBufferBitDepth = 16;
    z.dwZBitMask = 0xFFFF;
    // No hardware z-buffer by default; the software one is there.
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    desc.dwWidth = 16;
    desc.dwHeight = 8;
    desc.ddpfPixelFormat = z;
    desc.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | DDSCAPS_VIDEOMEMORY;
    IDirectDrawSurface4* zbuffer = nullptr;
    // The default driver lists no hardware depths, so asking for a z-buffer in video memory fails,
    // while the same size and format in system memory succeeds below.
    EXPECT_EQ(dd->CreateSurface(&desc, &zbuffer, nullptr), DDERR_NOZBUFFERHW);
    IDirectDrawSurface4* zs = surface(16, 8, DDSCAPS_ZBUFFER | DDSCAPS_SYSTEMMEMORY, &z);
    ASSERT_NE(zs, nullptr);
    ASSERT_EQ(target->AddAttachedSurface(zs), DD_OK);
    EXPECT_EQ(target->AddAttachedSurface(zs), DDERR_SURFACEALREADYATTACHED);
    DDSCAPS2 want{DDSCAPS_ZBUFFER, 0, 0, 0};
    IDirectDrawSurface4* found = nullptr;
    ASSERT_EQ(target->GetAttachedSurface(&want, &found), DD_OK);
    EXPECT_EQ(found, zs);
    // GetAttachedSurface returned the same surface with an extra reference, which is given back
    // here.
    found->Release();
    HDC dc = nullptr;
    // GDI cannot draw on depth values, so a z-buffer has no device context.
    EXPECT_EQ(zs->GetDC(&dc), DDERR_CANTCREATEDC);
}

TEST_F(SurfaceTest, MipmapChainHalvesEachLevel)
{
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_MIPMAPCOUNT;
    desc.dwWidth = 64;
    desc.dwHeight = 16;
    desc.dwMipMapCount = 4;
    desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_MIPMAP | DDSCAPS_COMPLEX;
    desc.ddsCaps.dwCaps2 = DDSCAPS2_TEXTUREMANAGE;
    IDirectDrawSurface4* top = nullptr;
    ASSERT_EQ(dd->CreateSurface(&desc, &top, nullptr), DD_OK);
    made.push_back(top);
    IDirectDrawSurface4* level = top;
    // The loop releases each level it leaves, the top one included. This extra reference pays for
    // that, as the fixture's list holds the other.
    level->AddRef();
    int expected[][2] = {{64, 16}, {32, 8}, {16, 4}, {8, 2}};
    for (auto& size : expected) {
        ASSERT_NE(level, nullptr);
        DDSURFACEDESC2 d{};
        d.dwSize = sizeof d;
        ASSERT_EQ(level->GetSurfaceDesc(&d), DD_OK);
        EXPECT_EQ(d.dwWidth, static_cast<DWORD>(size[0]));
        EXPECT_EQ(d.dwHeight, static_cast<DWORD>(size[1]));
        DDSCAPS2 want{DDSCAPS_TEXTURE | DDSCAPS_MIPMAP, 0, 0, 0};
        IDirectDrawSurface4* next = nullptr;
        // The next level is fetched, with its own reference, before the current one is released.
        // After 8x2, the fourth level, the call fails and level becomes null, which shows that the
        // chain has exactly four levels.
        HRESULT r = level->GetAttachedSurface(&want, &next);
        level->Release();
        level = r == DD_OK ? next : nullptr;
    }
    EXPECT_EQ(level, nullptr);
}

TEST_F(SurfaceTest, VideoMemoryBudgetFallsBackOrRefuses)
{
    platform::testing::DisplayDriverSettings small;
    small.videoMemory = 100000;
    platform::testing::setPrimaryDriver(small);
    IDirectDraw* first = nullptr;
    ASSERT_EQ(DirectDrawCreate(nullptr, &first, nullptr), DD_OK);
    IDirectDraw4* tight = nullptr;
    ASSERT_EQ(first->QueryInterface(IID_IDirectDraw4, reinterpret_cast<void**>(&tight)), DD_OK);
    // tight keeps the object alive. It is not the fixture's dd, so this test releases it and its
    // surfaces itself.
    first->Release();
    ASSERT_EQ(tight->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);

    DDSCAPS2 caps{DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY, 0, 0, 0};
    DWORD total = 0, free = 0;
    ASSERT_EQ(tight->GetAvailableVidMem(&caps, &total, &free), DD_OK);
    EXPECT_EQ(total, 100000u);
    // With no surfaces made yet, the whole budget is free.
    EXPECT_EQ(free, 100000u);

    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.dwWidth = 200;
    desc.dwHeight = 200;  // 80000 bytes
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY;
    IDirectDrawSurface4* first4 = nullptr;
    ASSERT_EQ(tight->CreateSurface(&desc, &first4, nullptr), DD_OK);
    ASSERT_EQ(tight->GetAvailableVidMem(&caps, &total, &free), DD_OK);
    // The surface is charged for 200 * 200 * 2 = 80000 bytes, without the row padding, which
    // leaves 20000 of 100000.
    EXPECT_EQ(free, 20000u);
    IDirectDrawSurface4* second = nullptr;
    // Video memory was asked for by name and 20000 bytes are not enough, so the call fails and
    // does not move the surface elsewhere.
    EXPECT_EQ(tight->CreateSurface(&desc, &second, nullptr), DDERR_OUTOFVIDEOMEMORY);
    // Without a placement the surface goes to system memory.
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    ASSERT_EQ(tight->CreateSurface(&desc, &second, nullptr), DD_OK);
    DDSCAPS2 got{};
    ASSERT_EQ(second->GetCaps(&got), DD_OK);
    EXPECT_TRUE(got.dwCaps & DDSCAPS_SYSTEMMEMORY);
    second->Release();
    first4->Release();
    ASSERT_EQ(tight->GetAvailableVidMem(&caps, &total, &free), DD_OK);
    // Releasing the surfaces gives the video memory back, so free returns to the total.
    EXPECT_EQ(free, 100000u);
    tight->Release();
}

TEST_F(SurfaceTest, SurfacesOutliveTheirDirectDrawObjectSafely)
{
    IDirectDraw* first = nullptr;
    ASSERT_EQ(DirectDrawCreate(nullptr, &first, nullptr), DD_OK);
    ASSERT_EQ(first->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
    // The first version of the interface takes the older, shorter descriptor, with its own size
    // constant.
    DDSURFACEDESC desc{};
    desc.dwSize = DDSURFACEDESC_SIZE;
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    IDirectDrawSurface* primary = nullptr;
    ASSERT_EQ(first->CreateSurface(&desc, &primary, nullptr), DD_OK);
    IDirectDrawSurface4* four = nullptr;
    EXPECT_EQ(primary->QueryInterface(IID_IDirectDrawSurface3, reinterpret_cast<void**>(&four)), DD_OK);
    // The pointer really is an IDirectDrawSurface3, so it is used only through IUnknown, whose
    // methods all these interfaces share. It must be released before four is reused below.
    reinterpret_cast<IUnknown*>(four)->Release();
    ASSERT_EQ(primary->QueryInterface(IID_IDirectDrawSurface4, reinterpret_cast<void**>(&four)), DD_OK);
    first->Release();
    // first held the last reference to its DirectDraw object. The surface stays valid as a COM
    // object but refuses work with INVALIDOBJECT, and both interface pointers can still be
    // released.
    EXPECT_EQ(four->IsLost(), DDERR_INVALIDOBJECT);
    four->Release();
    primary->Release();
}
