// Memory bitmaps: the surface they make (placement, description, retry, refusal), the size
// check, 3D render targets and their z-buffer, copies of drawables, and tracking.
#include "BitmapFixture.h"

#include "TestSupport.h"
#include "gfx2d/OffscreenBitmap.h"
#include "torvik/Diagnostics.h"

#include <climits>
#include <cstdlib>
#include <sstream>

namespace bitmaptest {
namespace {

using OffscreenBitmapTest = BitmapFixture;

// Checks what newBitmap makes from a size and flags, an image stream or another drawable, and what
// remains usable when DirectDraw refuses. In the flags, 1 asks for system memory and 4 for a 3D
// render target. surfaceCaps asks the surface itself where it landed, which can differ from
// isInSystemMemory, and it needs a drawable that has a surface. Injected CreateSurface failures
// select the path: one reaches the plainer second attempt, two leave a bitmap with no surface.
// RenderTargetTest adds a z-buffer source, and DiagnosticsDumpTest does its work in a child
// process.
DWORD surfaceCaps(Drawable* d)
{
    DDSURFACEDESC2 desc{};
    desc.dwSize = DDSURFACEDESC2_SIZE;
    EXPECT_EQ(d->getSurface()->GetSurfaceDesc(&desc), DD_OK);
    return desc.ddsCaps.dwCaps;
}

TEST_F(OffscreenBitmapTest, NoScreenNoBitmap)
{
    EXPECT_EQ(newBitmap(16, 16, 0), nullptr);
    // Asking for system memory does not lift the need for a screen.
    EXPECT_EQ(newBitmap(16, 16, 1), nullptr);
}

TEST_F(OffscreenBitmapTest, ColoursOfABitmapOutliveItsScreen)
{
    // The bitmap's colour conversions keep working after the screen that made the format is
    // gone, whichever way it went.
    for (bool wholeConsole : {false, true}) {
        SCOPED_TRACE(wholeConsole ? "DestroyConsole" : "the screen released");
        openConsole();
        Drawable* d = newBitmap(8, 8, 0);
        ASSERT_NE(d, nullptr);
        Drawable* copy = newBitmap(d);
        ASSERT_NE(copy, nullptr);
        if (wholeConsole)
            DestroyConsole(getConsole());
        else
            console->getScreen()->release();
        // The expected values are those of 5-6-5: full red fills the top five bits, 0xF800, and
        // 0x07E0 splits to full green. The copy is held to the same values as the bitmap it was
        // made from.
        for (Drawable* b : {d, copy}) {
            EXPECT_EQ(b->makeColor(255, 0, 0), 0xF800);
            EXPECT_EQ(b->makeColor(0x0000FFul), 0x001F);
            EXPECT_EQ(b->splitColor(0x07E0), 0x00FF00ul);
        }
        // Released while a console is there: after DestroyConsole, release deletes nothing.
        if (!getConsole())
            openConsole();
        copy->release();
        d->release();
        // Each round ends without a console, so the next one opens its own.
        DestroyConsole(getConsole());
    }
}

TEST_F(OffscreenBitmapTest, NewBitmapIsAnOffscreenSurfaceOfTheScreensFormat)
{
    openConsole();
    Drawable* d = bitmap(33, 17);
    ASSERT_NE(d, nullptr);
    EXPECT_STREQ(d->getTypeName(), "Bitmap");
    EXPECT_EQ(d->getWidth(), 33);
    EXPECT_EQ(d->getHeight(), 17);
    EXPECT_EQ(d->isInSystemMemory(), 0);
    EXPECT_EQ(d->getColorKey(), 1);
    EXPECT_EQ(d->getTransparent(), 1);
    EXPECT_EQ(d->makeColor(255, 255, 255), 0xFFFF);
    EXPECT_EQ(d->makeColor(255, 0, 0), 0xF800);

    // The creation description is reached through OffscreenBitmap, not through Drawable, hence the
    // cast.
    auto* offscreen = dynamic_cast<OffscreenBitmap*>(d);
    ASSERT_NE(offscreen, nullptr);
    const DDSURFACEDESC2& desc = offscreen->getCreateDesc();
    EXPECT_EQ(desc.dwSize, DDSURFACEDESC2_SIZE);
    EXPECT_EQ(desc.dwFlags, DWORD(DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT | DDSD_CKSRCBLT));
    // No memory placement is requested here. The surface still reports video memory below, so that
    // placement was chosen when it was created.
    EXPECT_EQ(desc.ddsCaps.dwCaps, DWORD(DDSCAPS_OFFSCREENPLAIN));
    EXPECT_EQ(desc.dwWidth, 33u);
    EXPECT_EQ(desc.dwHeight, 17u);
    // Equal low and high values make the key the single colour 1, the same value getColorKey
    // reports.
    EXPECT_EQ(desc.ddckCKSrcBlt.dwColorSpaceLowValue, 1u);
    EXPECT_EQ(desc.ddckCKSrcBlt.dwColorSpaceHighValue, 1u);
    EXPECT_EQ(desc.ddpfPixelFormat.dwFlags, DWORD(DDPF_RGB));
    EXPECT_EQ(desc.ddpfPixelFormat.dwRGBBitCount, 16u);
    EXPECT_EQ(desc.ddpfPixelFormat.dwRBitMask, 0xF800u);
    EXPECT_EQ(desc.ddpfPixelFormat.dwGBitMask, 0x07E0u);
    EXPECT_EQ(desc.ddpfPixelFormat.dwBBitMask, 0x001Fu);
    EXPECT_EQ(offscreen->getZBuffer(), nullptr);
    EXPECT_TRUE(surfaceCaps(d) & DDSCAPS_VIDEOMEMORY);

    // The description above shows only what was asked for; this reads the key back from the
    // surface.
    DDCOLORKEY key{};
    EXPECT_EQ(d->getSurface()->GetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    EXPECT_EQ(key.dwColorSpaceLowValue, 1u);
}

TEST_F(OffscreenBitmapTest, SystemMemoryByFlagOrByTheScreen)
{
    openConsole();
    Drawable* asked = bitmap(8, 8, 1);
    EXPECT_EQ(asked->isInSystemMemory(), 1);
    EXPECT_TRUE(surfaceCaps(asked) & DDSCAPS_SYSTEMMEMORY);
    // Other bits of the flags play no part in the placement.
    Drawable* other = bitmap(8, 8, 2);
    EXPECT_EQ(other->isInSystemMemory(), 0);
    EXPECT_TRUE(surfaceCaps(other) & DDSCAPS_VIDEOMEMORY);
}

TEST_F(OffscreenBitmapTest, ASystemMemoryScreenPutsEveryBitmapInSystemMemory)
{
    openConsole(640, 480, TORVIK_CONSOLE_SYSTEM_MEMORY);
    Drawable* d = bitmap(8, 8, 0);
    // The surface goes to system memory; the drawable reports what its flags asked for.
    EXPECT_TRUE(surfaceCaps(d) & DDSCAPS_SYSTEMMEMORY);
    EXPECT_EQ(d->isInSystemMemory(), 0);
}

TEST_F(OffscreenBitmapTest, SizeCheck)
{
    openConsole(800, 600);
    // Without flag 1 a bitmap may not be wider than the screen: 800 passes on an 800-pixel screen,
    // while 801 and 2000 are refused with a null pointer. Flag 1 lifts the limit, the render
    // target flag 4 does not.
    EXPECT_EQ(newBitmap(2000, 10, 0), nullptr);
    EXPECT_NE(bitmap(2000, 10, 1), nullptr);
    EXPECT_NE(bitmap(800, 10, 0), nullptr);
    EXPECT_EQ(newBitmap(801, 10, 4), nullptr);
    // The stream form is held to the same limit, with the width taken from the image: 2000 by 1 is
    // refused.
    std::istringstream raw(rawImage(2000, 1, std::vector<unsigned long>(2000, 0)));
    EXPECT_EQ(newBitmap(raw, 0), nullptr);
}

TEST_F(OffscreenBitmapTest, SizeCheckPassesOnASystemMemoryScreen)
{
    openConsole(800, 600, TORVIK_CONSOLE_SYSTEM_MEMORY);
    // The flags are 0 here, so it is the screen's own placement that lifts the width limit.
    EXPECT_NE(bitmap(2000, 10, 0), nullptr);
}

TEST_F(OffscreenBitmapTest, RefusedSurfaceStillGivesTheBitmap)
{
    openConsole();
    // Two failures are needed because a refused surface is tried a second time; with one, the
    // retry would succeed.
    platform::testing::failNext("IDirectDraw4::CreateSurface", DDERR_OUTOFMEMORY, 2);
    Drawable* d = keep(newBitmap(16, 16, 0));
    ASSERT_NE(d, nullptr);
    // The caller gets an object rather than null, so a non-null bitmap does not prove there is a
    // surface. The error stays in getLastResult, and lock and writeImage answer TORVIK_NO_SURFACE,
    // the latter without writing a byte.
    EXPECT_EQ(d->getLastResult(), DDERR_OUTOFMEMORY);
    EXPECT_EQ(d->getSurface(), nullptr);
    EXPECT_EQ(d->lock(1, 0), TORVIK_NO_SURFACE);
    std::ostringstream out;
    EXPECT_EQ(d->writeImage(out, 1), TORVIK_NO_SURFACE);
    EXPECT_TRUE(out.str().empty());
}

TEST_F(OffscreenBitmapTest, PlatformRefusesSizesItCannotHold)
{
    // A system-memory screen keeps the width check out of the way, so 100000 gets as far as
    // surface creation and is refused there. Each pair has one bad dimension and one usable one.
    openConsole(640, 480, TORVIK_CONSOLE_SYSTEM_MEMORY);
    for (auto [w, h] : {std::pair{0, 10}, {10, 0}, {-5, 10}, {10, -5}, {100000, 1}, {1, 100000}, {INT_MIN, 1},
             {1, INT_MIN}}) {
        Drawable* d = keep(newBitmap(w, h, 1));
        ASSERT_NE(d, nullptr) << w << " x " << h;
        EXPECT_NE(d->getLastResult(), 0) << w << " x " << h;
        EXPECT_EQ(d->getSurface(), nullptr);
    }
}

TEST_F(OffscreenBitmapTest, SecondAttemptIsAPlainerSurface)
{
    openConsole();
    // Only the first attempt fails, so the surface examined below comes from the second.
    platform::testing::failNext("IDirectDraw4::CreateSurface", DDERR_INVALIDPIXELFORMAT, 1);
    Drawable* d = bitmap(16, 16, 1);
    ASSERT_NE(d->getSurface(), nullptr);
    // Without the system-memory request, whatever the flags said.
    DWORD caps = surfaceCaps(d);
    // The retry adds the 3D capability although flag 4 was not given, and lands in video memory
    // although flag 1 was.
    EXPECT_TRUE(caps & DDSCAPS_3DDEVICE);
    EXPECT_TRUE(caps & DDSCAPS_OFFSCREENPLAIN);
    EXPECT_TRUE(caps & DDSCAPS_VIDEOMEMORY);
}

TEST_F(OffscreenBitmapTest, RenderTargetWithoutA3DScreenHasNoZBuffer)
{
    openConsole();
    Drawable* d = keep(newBitmap(32, 32, 4 | 1));
    ASSERT_NE(d, nullptr);
    ASSERT_NE(d->getSurface(), nullptr);
    // An error in getLastResult does not mean the surface is missing: the colour surface exists,
    // and only its z-buffer could not be made.
    EXPECT_EQ(d->getLastResult(), DDERR_NOZBUFFERHW);
    EXPECT_TRUE(surfaceCaps(d) & DDSCAPS_3DDEVICE);
    // A 3D render target goes to system memory only for a software 3D screen.
    EXPECT_TRUE(surfaceCaps(d) & DDSCAPS_VIDEOMEMORY);
    EXPECT_EQ(dynamic_cast<OffscreenBitmap*>(d)->getZBuffer(), nullptr);
}

class RenderTargetTest : public BitmapFixture {
protected:
    // A z-buffer surface standing for the 3D screen's.
    IDirectDrawSurface4* makeScreenZBuffer()
    {
        // This DirectDraw object is separate from the console's. The fixture keeps it because the
        // z-buffer made from it is used until TearDown.
        IDirectDraw* first = nullptr;
        EXPECT_EQ(DirectDrawCreate(nullptr, &first, nullptr), DD_OK);
        EXPECT_EQ(first->QueryInterface(IID_IDirectDraw4, reinterpret_cast<void**>(&directDraw)), DD_OK);
        first->Release();
        EXPECT_EQ(directDraw->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
        DDSURFACEDESC2 desc{};
        desc.dwSize = DDSURFACEDESC2_SIZE;
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        desc.ddsCaps.dwCaps = DDSCAPS_ZBUFFER | DDSCAPS_SYSTEMMEMORY;
        // The size is deliberately unlike the target's 24 by 12, so a z-buffer that copied its
        // size from here would be noticed.
        desc.dwWidth = desc.dwHeight = 8;
        desc.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
        desc.ddpfPixelFormat.dwFlags = DDPF_ZBUFFER;
        desc.ddpfPixelFormat.dwZBufferBitDepth = 16;
        desc.ddpfPixelFormat.dwZBitMask = 0xFFFF;
        IDirectDrawSurface4* z = nullptr;
        EXPECT_EQ(directDraw->CreateSurface(&desc, &z, nullptr), DD_OK);
        return z;
    }
    void TearDown() override
    {
        // The source is cleared first so that nothing still refers to screenZ when it is released.
        // The base fixture is torn down next, then the z-buffer goes, and last the DirectDraw
        // object that made it. Both pointers are null if the test stopped early.
        setRenderTargetSource(nullptr, false);
        BitmapFixture::TearDown();
        if (screenZ)
            screenZ->Release();
        if (directDraw)
            directDraw->Release();
    }
    IDirectDraw4* directDraw = nullptr;
    IDirectDrawSurface4* screenZ = nullptr;
};

TEST_F(RenderTargetTest, SoftwareScreenGivesSystemMemoryTargetWithAttachedZBuffer)
{
    openConsole();
    screenZ = makeScreenZBuffer();
    // The second argument marks the 3D screen as a software one, which sends the target and its
    // z-buffer to system memory although flag 1 is not given.
    setRenderTargetSource(screenZ, true);
    Drawable* d = bitmap(24, 12, 4);
    ASSERT_NE(d, nullptr);
    auto* target = dynamic_cast<OffscreenBitmap*>(d);
    IDirectDrawSurface4* z = target->getZBuffer();
    ASSERT_NE(z, nullptr);
    EXPECT_TRUE(surfaceCaps(d) & DDSCAPS_SYSTEMMEMORY);
    EXPECT_TRUE(surfaceCaps(d) & DDSCAPS_3DDEVICE);

    DDSURFACEDESC2 zDesc{};
    zDesc.dwSize = DDSURFACEDESC2_SIZE;
    ASSERT_EQ(z->GetSurfaceDesc(&zDesc), DD_OK);
    EXPECT_TRUE(zDesc.ddsCaps.dwCaps & DDSCAPS_ZBUFFER);
    EXPECT_TRUE(zDesc.ddsCaps.dwCaps & DDSCAPS_SYSTEMMEMORY);
    // Width and height follow the target, 24 by 12, while the 16-bit depth matches the screen's
    // z-buffer.
    EXPECT_EQ(zDesc.dwWidth, 24u);
    EXPECT_EQ(zDesc.dwHeight, 12u);
    EXPECT_EQ(zDesc.ddpfPixelFormat.dwZBufferBitDepth, 16u);

    DDSCAPS2 want{DDSCAPS_ZBUFFER, 0, 0, 0};
    IDirectDrawSurface4* attached = nullptr;
    ASSERT_EQ(d->getSurface()->GetAttachedSurface(&want, &attached), DD_OK);
    EXPECT_EQ(attached, z);
    // GetAttachedSurface adds a reference that the caller must give back. The pointer from
    // getZBuffer is only borrowed and is not released here.
    attached->Release();
}

TEST_F(RenderTargetTest, RefusedZBufferShowsInTheResult)
{
    openConsole();
    screenZ = makeScreenZBuffer();
    setRenderTargetSource(screenZ, true);
    // The fault hits the attaching step, after the colour surface has been made, so the bitmap
    // keeps its surface and only the result tells of the failure.
    platform::testing::failNext("IDirectDrawSurface4::AddAttachedSurface", DDERR_CANNOTATTACHSURFACE, 1);
    Drawable* d = keep(newBitmap(8, 8, 4));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->getLastResult(), DDERR_CANNOTATTACHSURFACE);
    EXPECT_NE(d->getSurface(), nullptr);
}

TEST_F(OffscreenBitmapTest, CopyOfADrawable)
{
    openConsole();
    EXPECT_EQ(newBitmap(nullptr), nullptr);

    Drawable* source = bitmap(13, 7, 1);
    paintPattern(source);
    // Both settings are moved away from the defaults of 1 to show which one carries over: the copy
    // takes the key 0x1234 but starts with transparency 1 again, not the source's 0.
    source->setColorKey(0x1234);
    source->setTransparent(0);
    Drawable* copy = keep(newBitmap(source));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getWidth(), 13);
    EXPECT_EQ(copy->getHeight(), 7);
    EXPECT_EQ(copy->isInSystemMemory(), 1);
    EXPECT_EQ(copy->getColorKey(), 0x1234);
    EXPECT_EQ(copy->getTransparent(), 1);
    // Key mode 0: pixels equal to the source's key are copied too.
    ASSERT_EQ(source->lock(0, 0), 0);
    source->getRow(3)[4] = 0x1234;
    ASSERT_EQ(source->unlock(), 0);
    Drawable* second = keep(newBitmap(source));
    EXPECT_EQ(pixels(second), pixels(source));

    // Placement follows the source: the system-memory source above gave a system-memory copy, and
    // this one gives a copy that reports 0.
    Drawable* video = bitmap(5, 5, 0);
    Drawable* videoCopy = keep(newBitmap(video));
    ASSERT_NE(videoCopy, nullptr);
    EXPECT_EQ(videoCopy->isInSystemMemory(), 0);
}

TEST_F(OffscreenBitmapTest, CopyOfTheScreen)
{
    openConsole(320, 200);
    Screen* screen = console->getScreen();
    paintPattern(screen);
    Drawable* copy = keep(newBitmap(screen));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getWidth(), 320);
    EXPECT_EQ(pixels(copy), pixels(screen));
}

// Run in a child process: tracking stays on for the rest of a process, and the forgotten
// bitmaps stay allocated after DestroyConsole by design (the child ends without a leak check).
class DiagnosticsDumpTest : public BitmapFixture {
protected:
    [[noreturn]] void forgetTwoBitmaps()
    {
        enableDiagnostics();
        openConsole();
        Drawable* first = newBitmap(3, 2, 1);
        // Released before shutdown, so it must leave no image. A 4 by 4 dump would match neither
        // size below and fail the check.
        Drawable* released = newBitmap(4, 4, 0);
        Drawable* second = newBitmap(5, 1, 0);
        bool ok = first && released && second && released->release() == 0;
        if (ok) {
            paintPattern(first);
            paintPattern(second);
        }
        // The dump happens during this call, so the files can be read only after it.
        DestroyConsole(console);
        // Both forgotten objects are bitmaps: DIAG0 and DIAG1, in the registry's order.
        int found = 0;
        for (const char* name : {"DIAG0.bmp", "DIAG1.bmp"}) {
            std::string size, rgb;
            ok = ok && testsupport::run(std::string("identify -format %wx%h ") + name, &size) == 0;
            ok = ok && testsupport::run(std::string("convert ") + name + " -depth 8 rgb:-", &rgb) == 0;
            // The size tells which bitmap a file holds, so the order is not assumed. Any other
            // size gives 0 and fails.
            const int w = size == "3x2" ? 3 : size == "5x1" ? 5 : 0;
            found |= w;
            // Three bytes per pixel: 3 * 2 * 3 = 18 for the first bitmap and 5 * 1 * 3 = 15 for
            // the second. Requiring a nonzero w also keeps the divisions below from dividing by
            // zero.
            ok = ok && w && rgb.size() == size_t(w) * (w == 3 ? 2 : 1) * 3;
            for (size_t i = 0; ok && i < rgb.size() / 3; ++i) {
                // The pixel index becomes column and row: in the 3-wide image, i = 4 is column 1
                // of row 1.
                unsigned long c = patternColor(int(i % size_t(w)), int(i / size_t(w)));
                ok = uint8_t(rgb[3 * i]) == ((c >> 16) & 0xFF) && uint8_t(rgb[3 * i + 1]) == ((c >> 8) & 0xFF)
                    && uint8_t(rgb[3 * i + 2]) == (c & 0xFF);
            }
        }
        // The widths are or-ed together, so 3 | 5 = 7 is reached only if both sizes turned up; the
        // same file twice would give 3 or 5. _Exit ends the child without running destructors or
        // TearDown, and the exit code is all the parent sees.
        std::_Exit(ok && found == (3 | 5) ? 0 : 1);
    }
};

TEST_F(DiagnosticsDumpTest, ForgottenBitmapsAreDumpedAtShutdownAsImagesThePeerReads)
{
    if (!testsupport::haveProgram("convert"))
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    // The fast style forks and runs the statement directly in the child, without starting the test
    // program again. The empty pattern below accepts whatever the child prints to stderr.
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(forgetTwoBitmaps(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace bitmaptest
