// Colour fills: whole surfaces and wide rectangles of odd widths (the string-store path) and
// narrow rows of every width (the row kernels, at each kernel level), in 16 and 32 bits, with
// nothing written outside the rectangle.
#include "DirectDrawFixture.h"
#include "KernelLevels.h"

namespace {

template <typename Pixel> std::vector<Pixel> pixelsOf(IDirectDrawSurface4* s)
{
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    EXPECT_EQ(s->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr), DD_OK);
    std::vector<Pixel> out(static_cast<size_t>(desc.dwWidth) * desc.dwHeight);
    for (DWORD y = 0; y < desc.dwHeight; ++y)
        std::memcpy(&out[y * desc.dwWidth], static_cast<uint8_t*>(desc.lpSurface) + y * desc.lPitch,
            desc.dwWidth * sizeof(Pixel));
    EXPECT_EQ(s->Unlock(nullptr), DD_OK);
    return out;
}

}  // namespace

class FillTest : public testsupport::AtEachKernelLevel<DirectDrawFixture> {
protected:
    // A w × h surface filled with `first`, then `r` with `second`.
    template <typename Pixel>
    void fillsExactly(const DDPIXELFORMAT* format, Pixel first, Pixel second, int w, int h, const RECT& r)
    {
        IDirectDrawSurface4* s = surface(w, h, DDSCAPS_OFFSCREENPLAIN, format);
        ASSERT_TRUE(s);
        DDBLTFX f = fx();
        f.dwFillColor = first;
        ASSERT_EQ(s->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &f), DD_OK);
        f.dwFillColor = second;
        RECT to = r;
        ASSERT_EQ(s->Blt(&to, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &f), DD_OK);
        auto p = pixelsOf<Pixel>(s);
        int wrong = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                bool inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
                Pixel want = inside ? second : first;
                if (p[static_cast<size_t>(y) * w + x] != want && ++wrong <= 5)
                    ADD_FAILURE() << "(" << x << ", " << y << ") is " << p[static_cast<size_t>(y) * w + x]
                                  << " after a fill of " << r.right - r.left << " from " << r.left;
            }
        EXPECT_EQ(wrong, 0);
    }
};

TEST_P(FillTest, SixteenBitFillsCoverExactlyTheirRectangles)
{
    fillsExactly<uint16_t>(nullptr, 0x1234, 0xBEEF, 1283, 7, RECT{3, 2, 1282, 5});
}

TEST_P(FillTest, ThirtyTwoBitFillsCoverExactlyTheirRectangles)
{
    DDPIXELFORMAT f = format16(0xFF0000, 0x00FF00, 0x0000FF, 32);
    fillsExactly<uint32_t>(&f, 0x00123456, 0x00ABCDEF, 1283, 7, RECT{3, 2, 1282, 5});
}

// Rows too short for the string store go through the row kernels: every width up to two of
// the widest vectors and more, from a few starts.
TEST_P(FillTest, NarrowFillsOfEveryWidthCoverExactlyTheirRectangles)
{
    DDPIXELFORMAT f = format16(0xFF0000, 0x00FF00, 0x0000FF, 32);
    for (int width = 1; width <= 70; ++width)
        for (int left : {0, 1, 5}) {
            fillsExactly<uint16_t>(nullptr, 0x1234, 0xBEEF, 80, 3, RECT{left, 1, left + width, 2});
            fillsExactly<uint32_t>(&f, 0x00123456, 0x00ABCDEF, 80, 3, RECT{left, 1, left + width, 2});
            if (HasFailure())
                return;
        }
}

TORVIK_AT_EACH_KERNEL_LEVEL(FillTest);
