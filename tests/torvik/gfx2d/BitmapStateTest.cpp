// Bitmap's state: size, clip rectangle, lock states and row access, colour key and transparent
// flag, colour conversion, the pixel-format initialisation and the release protocol.
#include "Surfaces.h"

#include "core/Tracking.h"
#include "gfx2d/Display.h"

namespace {

using BitmapState = Surfaces;

// A Bitmap whose surface was never made.
struct Unmade : Bitmap {
    Unmade()
        : Bitmap(8, 8, 0)
    {
    }
};

TEST_F(BitmapState, NewDrawableClipsToItsSize)
{
    Bitmap* b = make(320, 200);
    EXPECT_EQ(b->getWidth(), 320);
    EXPECT_EQ(b->getHeight(), 200);
    int l, t, r, bt;
    EXPECT_EQ(b->getClipRect(&l, &t, &r, &bt), 0);
    EXPECT_EQ(l, 0);
    EXPECT_EQ(t, 0);
    EXPECT_EQ(r, 319);
    EXPECT_EQ(bt, 199);
    EXPECT_EQ(b->isInClipRect(319, 199), 1);
    EXPECT_EQ(b->isInClipRect(320, 0), 0);
    EXPECT_EQ(b->isInClipRect(0, -1), 0);
    EXPECT_STREQ(b->getTypeName(), "Bitmap");
    EXPECT_EQ(b->getTransparent(), 1);
    EXPECT_EQ(b->getColorKey(), 1);
    EXPECT_EQ(b->getLastResult(), 0);
    EXPECT_EQ(b->isLocked(), 0);
    EXPECT_EQ(b->getDC(), nullptr);
}

TEST_F(BitmapState, SystemMemoryIsBitZeroOfTheFlags)
{
    EXPECT_EQ(make(4, 4, k565, 1)->isInSystemMemory(), 1);
    EXPECT_EQ(make(4, 4, k565, 0)->isInSystemMemory(), 0);
    EXPECT_EQ(make(4, 4, k565, 3)->isInSystemMemory(), 1);
}

TEST_F(BitmapState, ClipRectangleIsStoredAsGiven)
{
    Bitmap* b = make(40, 30);
    Rect outside{-10, 5, 100, 200};
    EXPECT_EQ(b->setClipRect(&outside), 0);
    Rect* stored = b->getClipRectPtr();
    EXPECT_EQ(stored->left, -10);
    EXPECT_EQ(stored->top, 5);
    EXPECT_EQ(stored->right, 100);
    EXPECT_EQ(stored->bottom, 200);
    EXPECT_EQ(b->isInClipRect(-10, 200), 1);
    // The sentinel means the whole surface again.
    EXPECT_EQ(b->setClipRect(&TORVIK_WHOLE_SURFACE), 0);
    EXPECT_EQ(stored->left, 0);
    EXPECT_EQ(stored->right, 39);
    EXPECT_EQ(stored->bottom, 29);
}

TEST_F(BitmapState, LockStates)
{
    Bitmap* b = make(10, 7);
    EXPECT_EQ(b->getRow(0), nullptr);
    EXPECT_EQ(b->getBits(), nullptr);
    EXPECT_EQ(b->getPitch(), 0);
    EXPECT_EQ(b->unlock(), TORVIK_NOT_LOCKED);
    IDirectDrawSurface4* surface = b->getSurface();
    ASSERT_NE(surface, nullptr);

    ASSERT_EQ(b->lock(0, 0), 0);
    EXPECT_EQ(b->isLocked(), 1);
    EXPECT_EQ(b->getSurface(), nullptr);
    EXPECT_EQ(b->lock(0, 0), TORVIK_LOCKED);
    EXPECT_EQ(b->isLocked(), 1);
    ASSERT_NE(b->getBits(), nullptr);
    EXPECT_GE(b->getPitch(), 20);
    EXPECT_EQ(b->getRow(-1), nullptr);
    EXPECT_EQ(b->getRow(7), nullptr);
    EXPECT_EQ(b->getRow(0), b->getBits());
    EXPECT_EQ(reinterpret_cast<char*>(b->getRow(6)), static_cast<char*>(b->getBits()) + 6 * b->getPitch());
    EXPECT_EQ(b->unlock(), 0);
    EXPECT_EQ(b->isLocked(), 0);
    EXPECT_EQ(b->getSurface(), surface);
    EXPECT_EQ(b->getRow(0), nullptr);
    EXPECT_EQ(b->getPitch(), 0);
}

TEST_F(BitmapState, RowTableGivesTheSameRows)
{
    Bitmap* b = make(13, 9);
    ASSERT_EQ(b->lock(0, 0), 0);
    std::vector<unsigned short*> plain;
    for (int y = 0; y < 9; ++y)
        plain.push_back(b->getRow(y));
    ASSERT_EQ(b->unlock(), 0);
    ASSERT_EQ(b->lock(1, 1), 0);
    for (int y = 0; y < 9; ++y)
        EXPECT_EQ(b->getRow(y), plain[size_t(y)]) << y;
    EXPECT_EQ(b->getRow(9), nullptr);
    ASSERT_EQ(b->unlock(), 0);
}

TEST_F(BitmapState, DrawingThroughRowsReachesTheSurface)
{
    Bitmap* b = make(5, 3);
    paint(b, [](int x, int y) { return x * 16 + y; });
    std::vector<uint16_t> p = pixels(b);
    ASSERT_EQ(p.size(), 15u);
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[2 * 5 + 4], 4 * 16 + 2);
}

TEST_F(BitmapState, ColorKeyReachesTheSurface)
{
    Bitmap* b = make(4, 4);
    DDCOLORKEY key{};
    ASSERT_EQ(b->getSurface()->GetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    EXPECT_EQ(key.dwColorSpaceLowValue, 1u);  // the initialisation sets key 1
    EXPECT_EQ(b->setColorKey(0xF81F), DD_OK);
    EXPECT_EQ(b->getColorKey(), 0xF81F);
    ASSERT_EQ(b->getSurface()->GetColorKey(DDCKEY_SRCBLT, &key), DD_OK);
    EXPECT_EQ(key.dwColorSpaceLowValue, 0xF81Fu);
    EXPECT_EQ(key.dwColorSpaceHighValue, 0xF81Fu);
    EXPECT_EQ(b->setTransparent(0), 0);
    EXPECT_EQ(b->getTransparent(), 0);
}

TEST_F(BitmapState, ColourConversionFollowsTheSurfaceLayout)
{
    Bitmap* fast = make(2, 2, k565);
    EXPECT_EQ(fast->makeColor(255, 255, 255), 0xFFFF);
    EXPECT_EQ(fast->splitColor(0x0841), 0x00080808ul);
    Bitmap* five = make(2, 2, k555);
    EXPECT_EQ(five->makeColor(255, 255, 255), 0x7FFF);
    EXPECT_EQ(five->splitColor(0xFFFF), five->splitColor(0x7FFF));
    // Operation 54 takes the bytes of 0x00RRGGBB.
    for (unsigned long rgb : {0x00123456ul, 0x00FF0080ul, 0x00000000ul, 0xFFABCDEFul}) {
        EXPECT_EQ(fast->makeColor(rgb),
            fast->makeColor(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF)));
        EXPECT_EQ(five->makeColor(rgb),
            five->makeColor(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF)));
    }
}

TEST_F(BitmapState, WithoutSurface)
{
    Unmade b;
    EXPECT_EQ(b.getSurface(), nullptr);
    EXPECT_EQ(b.clear(0), TORVIK_NO_SURFACE);
    EXPECT_EQ(b.lock(0, 0), TORVIK_NO_SURFACE);
    EXPECT_EQ(b.unlock(), TORVIK_NO_SURFACE);
    EXPECT_EQ(b.beginGDI(), TORVIK_NO_SURFACE);
    EXPECT_EQ(b.endGDI(), TORVIK_NO_DC);
    EXPECT_EQ(b.setColorKey(7), 0);
    EXPECT_EQ(b.getColorKey(), 7);
    EXPECT_EQ(b.initPixelFormat(), -1);
    Rect all{0, 0, 7, 7};
    Bitmap* other = make(8, 8);
    EXPECT_EQ(b.stretchBlitRaw(&all, other, nullptr, 0), TORVIK_NO_SURFACE);
    EXPECT_EQ(b.stretchFrom(other, nullptr), TORVIK_NO_SURFACE);
    EXPECT_EQ(b.mirrorHorizontal(other), TORVIK_NO_SURFACE);
    EXPECT_EQ(b.blitRaw(other, 0, 0, 0, 0, 8, 8, 0), TORVIK_NO_SURFACE);
    EXPECT_EQ(b.blit(other, 0, 0, 0, 0, -1, -1, 0), TORVIK_NO_SURFACE);
    // From a source without surface the platform refuses the copy itself.
    EXPECT_EQ(other->blit(&b, 0, 0, 0, 0, -1, -1, 0), DDERR_INVALIDPARAMS);
    // No format yet: conversions answer 0 instead of failing.
    EXPECT_EQ(b.makeColor(255, 255, 255), 0);
    EXPECT_EQ(b.splitColor(0xFFFF), 0ul);
}

// The display's first surface fixes the shared format; later surfaces point at the screen's.
TEST_F(BitmapState, SharedPixelFormatComesFromTheScreen)
{
    setConsoleExists(true);
    Bitmap* screen = make(64, 48, k555);
    ASSERT_NE(screen->getPixelFormat(), nullptr);
    int formatCode = -1;
    setDisplayScreen(screen, &formatCode);
    Bitmap* later = make(8, 8, k565);
    EXPECT_EQ(later->getPixelFormat(), screen->getPixelFormat());
    // getColor asks the screen.
    EXPECT_EQ(getColor(255, 0, 0), 0x7C00);
    EXPECT_EQ(later->makeColor(255, 0, 0), 0x7C00);
    setDisplayScreen(nullptr, nullptr);
    EXPECT_EQ(getColor(255, 0, 0), 0);
    setConsoleExists(false);
}

// A screen made before any other surface gets its format from the first surface made while
// the screen is registered, with the format code.
TEST_F(BitmapState, FirstSurfaceStoresTheFormatWithTheScreen)
{
    setConsoleExists(true);
    Unmade screen;
    int formatCode = -1;
    setDisplayScreen(&screen, &formatCode);
    Bitmap* first = make(8, 8, k565);
    EXPECT_EQ(screen.getPixelFormat(), first->getPixelFormat());
    EXPECT_EQ(formatCode, 0);
    EXPECT_EQ(getColor(255, 0, 0), 0xF800);
    made.clear();  // the screen owns the format: it stays valid
    EXPECT_EQ(screen.makeColor(0, 0, 255), 0x001F);
    setDisplayScreen(nullptr, nullptr);
    setConsoleExists(false);
}

TEST_F(BitmapState, FailedSurfaceDescriptionIsReturned)
{
    Bitmap* b = make(4, 4);
    platform::testing::failNext("IDirectDrawSurface4::GetSurfaceDesc", DDERR_SURFACELOST);
    EXPECT_EQ(b->initPixelFormat(), DDERR_SURFACELOST);
    EXPECT_EQ(b->getLastResult(), DDERR_SURFACELOST);
}

// After the console is gone, release leaves the object allocated (its platform objects went with
// the console) and still answers 0.
TEST_F(BitmapState, ReleaseAfterTheConsoleFreesNothing)
{
    setConsoleExists(true);
    setConsoleExists(false);
    auto* b = new SurfaceBitmap(makeSurface(6, 6));
    EXPECT_EQ(b->release(), 0);
    EXPECT_EQ(b->getWidth(), 6);  // still alive (the sanitizer would flag a freed object)
    delete b;
}

}  // namespace
