// The image operations on every 16-bit layout: 5-5-5 and 4-4-4 surfaces (the second through the
// generic pixel format) write and read their pixels with their own conversions, as 5-6-5 does.
#include "TestSeam.h"
#include "platform/ddraw.h"
#include "platform/testing.h"

#include <gtest/gtest.h>
#include <memory>
#include <sstream>

namespace bitmaptest {
namespace {

// Runs the image reading and writing operations once per 16-bit channel layout, described by its
// red, green and blue masks. The fixture opens DirectDraw directly instead of a console, and
// make() wraps a system-memory surface with the current masks in a bitmap. Both tests take their
// expected values from that bitmap's own makeColor and splitColor, so one test body fits layouts
// of different channel widths and orders.
struct Layout {
    const char* name;
    DWORD red, green, blue;
};

class ImageLayouts : public ::testing::TestWithParam<Layout> {
protected:
    void SetUp() override
    {
        platform::testing::useVirtualMachine();
        platform::testing::resetDisplay();
        IDirectDraw* first = nullptr;
        ASSERT_EQ(DirectDrawCreate(nullptr, &first, nullptr), DD_OK);
        ASSERT_EQ(first->QueryInterface(IID_IDirectDraw4, reinterpret_cast<void**>(&directDraw)), DD_OK);
        first->Release();
        ASSERT_EQ(directDraw->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
    }
    void TearDown() override
    {
        // The bitmaps go first because their surfaces came from the DirectDraw object released
        // next. That pointer is still null if SetUp stopped at an early assertion.
        bitmaps.clear();
        if (directDraw)
            directDraw->Release();
        platform::testing::resetDisplay();
    }
    // The fixture owns the bitmap, and the returned pointer stays good until TearDown. A second
    // make() may grow the vector, but that moves only the unique_ptrs, not the bitmaps.
    Bitmap* make(int w, int h)
    {
        const Layout& l = GetParam();
        DDSURFACEDESC2 desc{};
        desc.dwSize = DDSURFACEDESC2_SIZE;
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        desc.dwWidth = DWORD(w);
        desc.dwHeight = DWORD(h);
        desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
        desc.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
        desc.ddpfPixelFormat.dwFlags = DDPF_RGB;
        desc.ddpfPixelFormat.dwRGBBitCount = 16;
        desc.ddpfPixelFormat.dwRBitMask = l.red;
        desc.ddpfPixelFormat.dwGBitMask = l.green;
        desc.ddpfPixelFormat.dwBBitMask = l.blue;
        IDirectDrawSurface4* surface = nullptr;
        EXPECT_EQ(directDraw->CreateSurface(&desc, &surface, nullptr), DD_OK);
        bitmaps.push_back(std::make_unique<SurfaceBitmap>(surface, 1));
        return bitmaps.back().get();
    }
    IDirectDraw4* directDraw = nullptr;
    std::vector<std::unique_ptr<Bitmap>> bitmaps;
};

TEST_P(ImageLayouts, WrittenPixelsAreTheLayoutsOwnSplitColors)
{
    Bitmap* b = make(3, 2);
    ASSERT_EQ(b->lock(0, 0), 0);
    // The six colours all differ, so swapped rows, columns or channels would show: (0,0) is 40,
    // 200, 0 and (2,1) is 180, 110, 160.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            b->getRow(y)[x] = b->makeColor(40 + 70 * x, 200 - 90 * y, 30 * x + 100 * y);
    ASSERT_EQ(b->unlock(), 0);
    std::ostringstream raw, bmp;
    ASSERT_EQ(b->writeImage(raw, 0), 0);
    ASSERT_EQ(b->writeImage(bmp, 1), 0);
    ASSERT_EQ(b->lock(0, 0), 0);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            const unsigned long c = b->splitColor(b->getRow(y)[x]);
            // Raw pixels follow a 12-byte header as red, green, blue, top row first and unpadded:
            // (2,1) starts at 12 + 5 * 3 = 27.
            const size_t at = 12 + size_t(y * 3 + x) * 3;
            EXPECT_EQ(uint8_t(raw.str()[at]), (c >> 16) & 0xFF);
            EXPECT_EQ(uint8_t(raw.str()[at + 1]), (c >> 8) & 0xFF);
            EXPECT_EQ(uint8_t(raw.str()[at + 2]), c & 0xFF);
            // The BMP stores its bottom row first, in blue, green, red order, after 54 header
            // bytes. Three pixels take 9 bytes, padded to 12, so (2,1) starts at 54 + 0 + 6 = 60.
            const size_t bmpAt = 54 + size_t(1 - y) * 12 + size_t(x) * 3;
            EXPECT_EQ(uint8_t(bmp.str()[bmpAt]), c & 0xFF);
            EXPECT_EQ(uint8_t(bmp.str()[bmpAt + 2]), (c >> 16) & 0xFF);
        }
    ASSERT_EQ(b->unlock(), 0);
}

TEST_P(ImageLayouts, ReadPixelsStoresTheLayoutsOwnMakeColor)
{
    Bitmap* b = make(2, 2);
    const unsigned char data[12] = {255, 255, 255, 0, 0, 0, 200, 100, 50, 8, 16, 250};
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), sizeof data));
    ASSERT_EQ(b->readPixels(in, 1, 0), 0);
    Bitmap* c = make(2, 2);
    ASSERT_EQ(c->loadPixels(data, sizeof data, 1, 0), 0);
    ASSERT_EQ(b->lock(0, 0), 0);
    ASSERT_EQ(c->lock(0, 0), 0);
    for (int i = 0; i < 4; ++i) {
        const uint16_t want = b->makeColor(data[3 * i], data[3 * i + 1], data[3 * i + 2]);
        EXPECT_EQ(b->getRow(i / 2)[i % 2], want) << i;
        EXPECT_EQ(c->getRow(i / 2)[i % 2], want) << i;
    }
    // The loop compares against makeColor itself, so a conversion that gave 0 for everything would
    // pass it. White having to be nonzero rules that out.
    EXPECT_EQ(b->getRow(0)[0], b->makeColor(255, 255, 255));
    EXPECT_NE(b->getRow(0)[0], 0);
    b->unlock();
    c->unlock();
}

// The last entry swaps the red and blue masks of the first, which catches code that assumes red is
// in the high bits. The lambda's names become part of the test names, so they must be unique and
// free of punctuation.
INSTANTIATE_TEST_SUITE_P(Layouts, ImageLayouts,
    ::testing::Values(Layout{"rgb565", 0xF800, 0x07E0, 0x001F}, Layout{"rgb555", 0x7C00, 0x03E0, 0x001F},
        Layout{"rgb444", 0x0F00, 0x00F0, 0x000F}, Layout{"bgr565", 0x001F, 0x07E0, 0xF800}),
    [](const ::testing::TestParamInfo<Layout>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace bitmaptest
