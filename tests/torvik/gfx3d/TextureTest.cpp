// Textures and the texture cache: level counts and sizes, the level cursor and its clip, keys on
// every level, mipmaps by halving, refusals while locked; the cache by exact name, loading once,
// replacement, and the console's cache.
#include "torvik/Texture.h"
#include "Screen3DFixture.h"
#include "torvik/Bitmaps.h"
#include "torvik/ResourceStream.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// Checks textures and their cache against an open 3D screen. Size, surface and pixels are those of
// the level the cursor is on, so the tests place the cursor with setLevel before they read a level
// with pixelAt or surfaceKey. The cache tests first write small two-coloured BMP files with
// writePicture, then ask for them by name. A second fixture leaves opening the screen to its test,
// which has to change the desktop before that.
class TextureTest : public gfx3dtest::Screen3DFixture {
protected:
    // The base fixture is set up before the screen is opened. A fatal failure in SetUp makes gtest
    // skip the test body, so the tests can count on a screen.
    void SetUp() override
    {
        Screen3DFixture::SetUp();
        ASSERT_NE(openScreen3D(), nullptr);
    }

    static unsigned short pixelAt(Drawable* d, int x, int y)
    {
        // A refused lock gives 0xDEAD, which is neither the white nor the black the tests compare
        // with, so it shows up as a failed comparison.
        if (d->lock(1, 0) != 0)
            return 0xDEAD;
        // The pixel is copied out before unlock, since the memory of a surface may be read only
        // while it is locked.
        unsigned short p = d->getRow(y)[x];
        d->unlock();
        return p;
    }

    static DWORD surfaceKey(Drawable* d)
    {
        // Asks the DirectDraw surface itself. If the call fails the key stays zero, which differs
        // from both values the tests expect, 1 and 0x1234.
        DDCOLORKEY key{};
        d->getSurface()->GetColorKey(DDCKEY_SRCBLT, &key);
        return key.dwColorSpaceLowValue;
    }

    // A BMP file of `size` x `size` in the scratch directory: left half white, right half black.
    static void writePicture(const char* name, int size, int r = 255, int g = 255, int b = 255)
    {
        Drawable* picture = newBitmap(size, size, 1);
        // A failed ASSERT returns from this helper only; the calling test goes on without the
        // file.
        ASSERT_NE(picture, nullptr);
        ASSERT_EQ(picture->lock(1, 0), 0);
        picture->fillRect(0, 0, size - 1, size - 1, getColor(0, 0, 0));
        // Corners are inclusive: with size 16 the first fill covers columns 0 to 15 and this one
        // goes over columns 0 to 7.
        picture->fillRect(0, 0, size / 2 - 1, size - 1, getColor(r, g, b));
        picture->unlock();
        // Binary mode keeps the stream from translating bytes that happen to look like line ends.
        std::ofstream out(name, std::ios::binary);
        ASSERT_EQ(picture->writeImage(out, 1), 0);
        picture->release();
    }
};

TEST_F(TextureTest, LevelCountsAndSizes)
{
    struct Case {
        int width, height, mipLevels;
        int levels, lastWidth, lastHeight;
    };
    // With -1 the chain runs until the shorter side is 1: 256 x 64 halves six times to 4 x 1,
    // which makes 7 levels. A count of 3 stops at 256, 128, 64. Zero and -5 give a texture that
    // reports no levels but still has its full size.
    const Case cases[] = {{256, 256, -1, 9, 1, 1}, {256, 64, -1, 7, 4, 1}, {256, 256, 3, 3, 64, 64},
        {64, 64, 0, 0, 64, 64}, {64, 64, -5, 0, 64, 64}, {1, 1, -1, 1, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", " << c.mipLevels);
        Texture* texture = newTexture(c.width, c.height, c.mipLevels, 0);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->getLevelCount(), c.levels);
        EXPECT_NE(texture->getD3DTexture(), nullptr);
        EXPECT_EQ(texture->getTypeName(), std::string("Bitmap"));
        // A level past the end is no error: the cursor stops at the last level, or at 0 when there
        // are none.
        EXPECT_EQ(texture->setLevel(100), 0);
        EXPECT_EQ(texture->getLevel(), c.levels ? c.levels - 1 : 0);
        EXPECT_EQ(texture->getWidth(), c.lastWidth);
        EXPECT_EQ(texture->getHeight(), c.lastHeight);
        EXPECT_EQ(texture->nextLevel(), -1);
        texture->release();
    }
}

TEST_F(TextureTest, TheLevelCursorHalvesAndResetsTheClip)
{
    Texture* texture = newTexture(64, 32, -1, 0);
    ASSERT_NE(texture, nullptr);
    Rect small{2, 2, 5, 5};
    // The clip set on the 64 x 32 level must not survive the move: level 1 is 32 x 16, so its clip
    // becomes 0, 0, 31, 15, with inclusive edges.
    texture->setClipRect(&small);
    ASSERT_EQ(texture->nextLevel(), 0);
    EXPECT_EQ(texture->getLevel(), 1);
    EXPECT_EQ(texture->getWidth(), 32);
    EXPECT_EQ(texture->getHeight(), 16);
    int left, top, right, bottom;
    texture->getClipRect(&left, &top, &right, &bottom);
    EXPECT_EQ(right, 31);
    EXPECT_EQ(bottom, 15);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(top, 0);

    // Locked, the cursor stays where it is.
    ASSERT_EQ(texture->lock(0, 0), 0);
    EXPECT_EQ(texture->nextLevel(), TORVIK_LOCKED);
    EXPECT_EQ(texture->setLevel(0), TORVIK_LOCKED);
    texture->unlock();
    EXPECT_EQ(texture->getLevel(), 1);
    EXPECT_EQ(texture->setLevel(0), 0);
    EXPECT_EQ(texture->getWidth(), 64);

    // Without mipmaps there is nowhere to go: nextLevel gives -1, while setLevel succeeds and
    // leaves the texture at full size.
    Texture* plain = newTexture(64, 64, 0, 0);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->nextLevel(), -1);
    EXPECT_EQ(plain->setLevel(5), 0);
    EXPECT_EQ(plain->getWidth(), 64);
    plain->release();
    texture->release();
}

TEST_F(TextureTest, KeysReachEveryLevel)
{
    Texture* texture = newTexture(32, 32, -1, 0);
    ASSERT_NE(texture, nullptr);
    // Every level starts keyed to 1.
    for (int level = 0; level < texture->getLevelCount(); ++level) {
        texture->setLevel(level);
        EXPECT_EQ(surfaceKey(texture), 1u) << level;
    }
    // Setting the key from a middle level shows that levels both above and below the cursor get
    // it, and that the cursor is back on 2 afterwards.
    texture->setLevel(2);
    EXPECT_EQ(texture->setColorKey(0x1234), 0);
    EXPECT_EQ(texture->getLevel(), 2);
    for (int level = 0; level < texture->getLevelCount(); ++level) {
        texture->setLevel(level);
        EXPECT_EQ(surfaceKey(texture), 0x1234u) << level;
    }
    texture->release();
}

TEST_F(TextureTest, MipmapsHalveTheTopLevel)
{
    Texture* texture = newTexture(16, 16, -1, 0);
    ASSERT_NE(texture, nullptr);
    const unsigned short white = getColor(255, 255, 255), black = getColor(0, 0, 0);
    ASSERT_EQ(texture->lock(1, 0), 0);
    texture->fillRect(0, 0, 15, 15, black);
    texture->fillRect(0, 0, 7, 15, white);
    texture->unlock();
    EXPECT_EQ(texture->buildMipmaps(), 0);
    EXPECT_EQ(texture->getLevel(), texture->getLevelCount() - 1);
    // The 16 x 16 texture has levels of 16, 8, 4, 2 and 1. The edge between the halves falls
    // between whole pixels down to width 2, so the colours stay pure. The 1 x 1 level is left out:
    // it has no halves, and w / 2 - 1 would be column -1.
    for (int level = 1; level < texture->getLevelCount() - 1; ++level) {
        SCOPED_TRACE(level);
        texture->setLevel(level);
        int w = texture->getWidth();
        EXPECT_EQ(pixelAt(texture, 0, 0), white);
        EXPECT_EQ(pixelAt(texture, w / 2 - 1, w - 1), white);
        EXPECT_EQ(pixelAt(texture, w / 2, 0), black);
        EXPECT_EQ(pixelAt(texture, w - 1, w - 1), black);
    }
    texture->release();
}

TEST_F(TextureTest, TheCacheLoadsEachExactNameOnce)
{
    writePicture("Stone.bmp", 16);
    // The names differ only in case, so both files exist only on a case-sensitive file system; the
    // sizes 16 and 8 tell them apart.
    writePicture("stone.bmp", 8);
    ResourceStream* files = newResourceStream();
    ASSERT_NE(files, nullptr);
    TextureCache* cache = newTextureCache(files, 1);
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->getTypeName(), std::string("TextureCache"));

    Texture* stone = cache->getTexture("Stone.bmp");
    ASSERT_NE(stone, nullptr);
    EXPECT_EQ(stone->getLevelCount(), 5);
    // The cursor has to be put on the top level first, as buildMipmaps leaves it on the last one.
    stone->setLevel(0);
    EXPECT_EQ(stone->getWidth(), 16);
    EXPECT_EQ(pixelAt(stone, 0, 0), getColor(255, 255, 255));
    // The second request does not read the stream again.
    std::filesystem::remove("Stone.bmp");
    EXPECT_EQ(cache->getTexture("Stone.bmp"), stone);
    Texture* lower = cache->getTexture("stone.bmp");
    ASSERT_NE(lower, nullptr);
    EXPECT_NE(lower, stone);
    // Names that cannot be loaded are not remembered.
    EXPECT_EQ(cache->getTexture("Missing.bmp"), nullptr);
    // The file appears only after the failed request, so a remembered failure would still give
    // null here.
    writePicture("Missing.bmp", 4);
    EXPECT_NE(cache->getTexture("Missing.bmp"), nullptr);

    // Replacing a name hands out the new texture (the old one is released).
    Drawable* image = newBitmap(4, 4, 1);
    ASSERT_NE(image, nullptr);
    Texture* replaced = cache->addTexture("Stone.bmp", image);
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(cache->getTexture("Stone.bmp"), replaced);
    // Without a name the caller owns it.
    Texture* own = cache->addTexture(nullptr, image);
    ASSERT_NE(own, nullptr);
    own->release();
    // The image stays the caller's: it served two addTexture calls and is released here.
    image->release();
    cache->release();
}

TEST_F(TextureTest, TheConsolesCacheStaysAndGoesAtShutdown)
{
    // No default stream is set yet, so a cache without a stream of its own is refused; once one is
    // set, null stands for it.
    EXPECT_EQ(newTextureCache(nullptr, 1), nullptr);
    ResourceStream* files = newResourceStream();
    setDefaultResourceStream(files);
    initTextureCache(nullptr, 1);
    TextureCache* first = getTextureCache();
    ASSERT_NE(first, nullptr);
    // While a cache exists, another init leaves it in place, even with a different stream.
    initTextureCache(files, 0);
    EXPECT_EQ(getTextureCache(), first);
    writePicture("Leaf.bmp", 8);
    EXPECT_NE(first->getTexture("Leaf.bmp"), nullptr);
    // A cache over the default stream never releases it.
    TextureCache* second = newTextureCache(nullptr, 1);
    ASSERT_NE(second, nullptr);
    second->release();
    EXPECT_NE(first->getTexture("Leaf.bmp"), nullptr);
    // Leaf.bmp could come from the cache's memory, but a new name forces a read, which shows that
    // the default stream outlived the second cache.
    writePicture("Twig.bmp", 8);
    EXPECT_NE(first->getTexture("Twig.bmp"), nullptr);
}

}  // namespace

namespace {

// Has no SetUp that opens the screen, because the desktop depth must be set before openScreen3D.
class TextureOnDeepDesktopTest : public gfx3dtest::Screen3DFixture { };

// A window on a 32-bit desktop still has a 16-bit screen; its textures take the screen's format.
TEST_F(TextureOnDeepDesktopTest, TexturesTakeTheScreensFormat)
{
    platform::testing::setDesktop(1600, 1200, 32);
    ASSERT_NE(openScreen3D(), nullptr);
    Texture* texture = newTexture(32, 32, -1, 0);
    ASSERT_NE(texture, nullptr);
    EXPECT_NE(texture->getD3DTexture(), nullptr);
    DDSURFACEDESC2 desc{};
    // DirectDraw needs the structure's size filled in before it describes a surface.
    desc.dwSize = DDSURFACEDESC2_SIZE;
    ASSERT_EQ(texture->getSurface()->GetSurfaceDesc(&desc), DD_OK);
    EXPECT_EQ(desc.ddpfPixelFormat.dwRGBBitCount, 16u);
    texture->release();
}

}  // namespace
