// The stand-in's BMP loader (LoadImageA, GetObjectA) against the BMP suite and the DirectX SDK
// textures: every good file loads with the pixels ImageMagick reads from it, every bad one is
// refused, and the questionable ones get the outcome decided for each below.
#include "TestSupport.h"
#include "platform/gdi.h"
#include "platform/testing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using testsupport::testData;

struct Loaded {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB, top row first
};

bool load(const std::filesystem::path& path, Loaded& image)
{
    HANDLE handle
        = LoadImageA(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION);
    if (!handle)
        return false;
    BITMAP info{};
    EXPECT_EQ(GetObjectA(handle, sizeof info, &info), int(sizeof info));
    image.width = info.bmWidth;
    image.height = info.bmHeight;
    EXPECT_EQ(info.bmBitsPixel, 32);
    const auto* bits = static_cast<const uint32_t*>(info.bmBits);
    image.pixels.assign(bits, bits + size_t(info.bmWidth) * size_t(info.bmHeight));
    EXPECT_TRUE(DeleteObject(handle));
    return true;
}

// ImageMagick's reading of the same file, as 8-bit red, green, blue. It complains about (and
// exits with failure on) a file size field that differs from the file, but still reads it.
bool peerPixels(const std::filesystem::path& path, int width, int height, std::vector<uint32_t>& pixels)
{
    std::string out;
    testsupport::run("convert '" + path.string() + "' -depth 8 rgb:- 2>/dev/null", &out);
    if (out.size() != size_t(width) * size_t(height) * 3)
        return false;
    pixels.resize(size_t(width) * size_t(height));
    for (size_t i = 0; i < pixels.size(); ++i) {
        auto b = [&](size_t k) { return uint32_t(uint8_t(out[3 * i + k])); };
        pixels[i] = (b(0) << 16) | (b(1) << 8) | b(2);
    }
    return true;
}

int channelDistance(uint32_t a, uint32_t b)
{
    int worst = 0;
    for (int shift : {0, 8, 16})
        worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
    return worst;
}

// Compares with ImageMagick; `tolerance` covers the rounding of fields narrower than 8 bits.
void expectSameAsPeer(const std::filesystem::path& path, const Loaded& image, int tolerance)
{
    std::vector<uint32_t> peer;
    ASSERT_TRUE(peerPixels(path, image.width, image.height, peer)) << path;
    int mismatches = 0;
    for (size_t i = 0; i < peer.size(); ++i) {
        if (channelDistance(peer[i], image.pixels[i]) > tolerance && mismatches++ < 5)
            ADD_FAILURE() << path.filename() << " pixel (" << i % size_t(image.width) << ", "
                          << i / size_t(image.width) << "): ours " << std::hex << image.pixels[i] << ", peer "
                          << peer[i];
    }
    EXPECT_EQ(mismatches, 0) << path;
}

class BmpSuite : public testing::Test {
protected:
    void SetUp() override
    {
        platform::testing::useVirtualMachine();
        if (!testsupport::haveProgram("convert"))
            GTEST_SKIP() << "ImageMagick's convert is not installed";
    }
};

struct GoodFile {
    const char* name;
    int width, height;
    int tolerance;
};

TEST_F(BmpSuite, GoodFilesLoadWithThePeersPixels)
{
    const GoodFile files[] = {
        {"pal1.bmp", 127, 64, 0},
        {"pal1wb.bmp", 127, 64, 0},
        {"pal1bg.bmp", 127, 64, 0},
        {"pal4.bmp", 127, 64, 0},
        {"pal4gs.bmp", 127, 64, 0},
        {"pal4rle.bmp", 127, 64, 0},
        {"pal8.bmp", 127, 64, 0},
        {"pal8-0.bmp", 127, 64, 0},
        {"pal8gs.bmp", 127, 64, 0},
        {"pal8rle.bmp", 127, 64, 0},
        {"pal8w126.bmp", 126, 63, 0},
        {"pal8w125.bmp", 125, 62, 0},
        {"pal8w124.bmp", 124, 61, 0},
        {"pal8topdown.bmp", 127, 64, 0},
        {"pal8nonsquare.bmp", 127, 32, 0},
        {"pal8os2.bmp", 127, 64, 0},
        {"pal8v4.bmp", 127, 64, 0},
        {"pal8v5.bmp", 127, 64, 0},
        {"rgb16.bmp", 127, 64, 1},
        {"rgb16bfdef.bmp", 127, 64, 1},
        {"rgb16-565.bmp", 127, 64, 1},
        {"rgb16-565pal.bmp", 127, 64, 1},
        {"rgb24.bmp", 127, 64, 0},
        {"rgb24pal.bmp", 127, 64, 0},
        {"rgb32.bmp", 127, 64, 0},
        {"rgb32bfdef.bmp", 127, 64, 0},
        {"rgb32bf.bmp", 127, 64, 0},
    };
    for (const GoodFile& f : files) {
        const auto path = testData(std::string("bmp/bmpsuite/g/") + f.name);
        Loaded image;
        ASSERT_TRUE(load(path, image)) << f.name;
        EXPECT_EQ(image.width, f.width) << f.name;
        EXPECT_EQ(image.height, f.height) << f.name;
        expectSameAsPeer(path, image, f.tolerance);
    }
}

TEST_F(BmpSuite, EveryGoodFileOfTheFolderIsListed)
{
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(testData("bmp/bmpsuite/g"))) {
        Loaded image;
        EXPECT_TRUE(load(entry.path(), image)) << entry.path();
        ++count;
    }
    EXPECT_EQ(count, 27);
}

TEST_F(BmpSuite, BadFilesAreRefused)
{
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(testData("bmp/bmpsuite/b"))) {
        Loaded image;
        EXPECT_FALSE(load(entry.path(), image)) << entry.path();
        ++count;
    }
    EXPECT_GE(count, 20);
}

TEST_F(BmpSuite, RelatedFormatsAreRefused)
{
    Loaded image;
    EXPECT_FALSE(load(testData("bmp/bmpsuite/x/ba-bm.bmp"), image));
}

// The questionable files: what a Windows loader makes of them decides. Header versions and
// codings it reads load (with the peer's pixels where the peer agrees on what they mean); OS/2
// 2.x headers, 2-bit palettes beyond Windows CE, embedded JPEG/PNG, RLE24, Huffman and 64-bit
// pixels are refused.
struct QuestionableFile {
    const char* name;
    bool loads;
    int tolerance;  // -1: loads, but the peer reads it differently (undefined pixels, alpha)
};

TEST_F(BmpSuite, QuestionableFilesGetTheDecidedOutcome)
{
    const QuestionableFile files[] = {
        {"pal1p1.bmp", true, 0},
        {"pal2.bmp", true, -1},  // the peer reads no 2-bit files
        {"pal2color.bmp", true, -1},
        {"pal4rletrns.bmp", true, -1},
        {"pal4rlecut.bmp", true, -1},
        {"pal8rletrns.bmp", true, -1},
        {"pal8rlecut.bmp", true, -1},
        {"pal8offs.bmp", true, 0},
        {"pal8oversizepal.bmp", true, -1},  // the peer refuses palettes of more than 256
        {"pal8os2-sz.bmp", true, 0},
        {"pal8os2-hs.bmp", true, 0},
        {"pal8os2sp.bmp", true, 0},
        {"pal8os2v2.bmp", false, 0},
        {"pal8os2v2-16.bmp", false, 0},
        {"pal8os2v2-sz.bmp", false, 0},
        {"pal8os2v2-40sz.bmp", true, 0},
        {"rgb24rle24.bmp", false, 0},
        {"pal1huffmsb.bmp", false, 0},
        {"rgb16faketrns.bmp", true, 1},
        {"rgb16-231.bmp", true, -1},
        {"rgb16-3103.bmp", true, -1},
        {"rgba16-4444.bmp", true, -1},
        {"rgba16-5551.bmp", true, -1},
        {"rgba16-1924.bmp", true, -1},
        {"rgb24largepal.bmp", true, 0},
        {"rgb24lprof.bmp", true, 0},
        {"rgb24jpeg.bmp", false, 0},
        {"rgb24png.bmp", false, 0},
        {"rgb32h52.bmp", true, 0},
        {"rgb32-xbgr.bmp", true, 0},
        {"rgb32fakealpha.bmp", true, 0},
        {"rgb32-111110.bmp", true, -1},
        {"rgb32-7187.bmp", true, -1},
        {"rgba32-1.bmp", true, -1},
        {"rgba32-2.bmp", true, -1},
        {"rgba32-1010102.bmp", true, -1},
        {"rgba32-81284.bmp", true, -1},
        {"rgba32-61754.bmp", true, -1},
        {"rgba32abf.bmp", true, -1},
        {"rgba32h56.bmp", true, -1},
        {"rgba64.bmp", false, 0},
    };
    for (const QuestionableFile& f : files) {
        const auto path = testData(std::string("bmp/bmpsuite/q/") + f.name);
        ASSERT_TRUE(std::filesystem::exists(path)) << f.name;
        Loaded image;
        EXPECT_EQ(load(path, image), f.loads) << f.name;
        if (f.loads && f.tolerance >= 0)
            expectSameAsPeer(path, image, f.tolerance);
    }
}

TEST_F(BmpSuite, DirectXTexturesLoadWithThePeersPixels)
{
    for (const char* name :
        {"Arrows.bmp", "Sample.bmp", "banana.bmp", "bitmap1.bmp", "env2.bmp", "floor.bmp", "particle.bmp"}) {
        const auto path = testData(std::string("bmp/dxsdk/") + name);
        Loaded image;
        ASSERT_TRUE(load(path, image)) << name;
        expectSameAsPeer(path, image, 0);
    }
}

TEST_F(BmpSuite, FilesInMemoryLoadAsFromTheirFile)
{
    for (const char* name : {"bmp/dxsdk/Arrows.bmp", "bmp/dxsdk/floor.bmp", "x/dxsdk/tiger.bmp"}) {
        SCOPED_TRACE(name);
        const auto path = testData(name);
        Loaded fromFile;
        ASSERT_TRUE(load(path, fromFile));
        const std::string bytes = testsupport::readText(path);
        HBITMAP handle = LoadBitmapFromMemory(bytes.data(), DWORD(bytes.size()));
        ASSERT_NE(handle, nullptr);
        BITMAP info{};
        ASSERT_EQ(GetObjectA(handle, sizeof info, &info), int(sizeof info));
        ASSERT_EQ(info.bmWidth, fromFile.width);
        ASSERT_EQ(info.bmHeight, fromFile.height);
        const auto* bits = static_cast<const uint32_t*>(info.bmBits);
        EXPECT_TRUE(std::equal(fromFile.pixels.begin(), fromFile.pixels.end(), bits));
        EXPECT_TRUE(DeleteObject(handle));
        // The same bytes cut short are refused, never read past.
        EXPECT_EQ(LoadBitmapFromMemory(bytes.data(), DWORD(bytes.size() - 1)), nullptr);
        EXPECT_EQ(LoadBitmapFromMemory(bytes.data(), 40), nullptr);
    }
    EXPECT_EQ(LoadBitmapFromMemory(nullptr, 100), nullptr);
}

}  // namespace
