// Opaque copies of sprite-wide rows, moved inline: every width from 1 to 140 pixels in 16, 24
// and 32 bits, at each kernel level, with nothing written beside the copied rectangle.
#include "DirectDrawFixture.h"
#include "KernelLevels.h"

namespace {

// Checks BltFast by predicting the whole destination surface. everyWidthCopies fills source and
// destination with different byte patterns, reads both back as packed rows, lays the source
// rectangle into a copy of the destination's earlier bytes and compares that with what the blit
// left. bytesOf drops the padding between rows, so a pixel's offset is y * row + x * bytesPerPixel
// whatever the pitch. The destination is filled again for each width, so that an earlier copy
// cannot hide a missed write.
std::vector<uint8_t> bytesOf(IDirectDrawSurface4* s, int bytesPerPixel)
{
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    EXPECT_EQ(s->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr), DD_OK);
    size_t row = static_cast<size_t>(desc.dwWidth) * bytesPerPixel;
    std::vector<uint8_t> out(row * desc.dwHeight);
    for (DWORD y = 0; y < desc.dwHeight; ++y)
        std::memcpy(&out[y * row], static_cast<uint8_t*>(desc.lpSurface) + y * desc.lPitch, row);
    EXPECT_EQ(s->Unlock(nullptr), DD_OK);
    return out;
}

void fillBytes(IDirectDrawSurface4* s, uint8_t seed)
{
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    ASSERT_EQ(s->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    auto* bits = static_cast<uint8_t*>(desc.lpSurface);
    // Runs over the pitch, not the width, so row padding is filled as well. The i / 251 term
    // shifts the pattern, as i * 13 alone repeats every 256 bytes.
    for (size_t i = 0; i < static_cast<size_t>(desc.lPitch) * desc.dwHeight; ++i)
        bits[i] = static_cast<uint8_t>(seed + i * 13 + i / 251);
    ASSERT_EQ(s->Unlock(nullptr), DD_OK);
}

}  // namespace

class NarrowCopyTest : public testsupport::AtEachKernelLevel<DirectDrawFixture> {
protected:
    void everyWidthCopies(const DDPIXELFORMAT& format, int bytesPerPixel)
    {
        const int w = 150, h = 6;
        IDirectDrawSurface4* src = surface(w, h, DDSCAPS_OFFSCREENPLAIN, &format);
        IDirectDrawSurface4* dst = surface(w, h, DDSCAPS_OFFSCREENPLAIN, &format);
        ASSERT_TRUE(src && dst);
        fillBytes(src, 1);
        const std::vector<uint8_t> s = bytesOf(src, bytesPerPixel);
        const size_t row = static_cast<size_t>(w) * bytesPerPixel;
        for (int width = 1; width <= 140; ++width) {
            fillBytes(dst, 7);
            const std::vector<uint8_t> before = bytesOf(dst, bytesPerPixel);
            // At the widest, 140, the copy takes columns 3 to 142 to columns 5 to 144, both inside
            // 150; rows 1 to 4 land on rows 2 to 5, the last of the six.
            RECT from{3, 1, 3 + width, 5};
            ASSERT_EQ(dst->BltFast(5, 2, src, &from, DDBLTFAST_WAIT), DD_OK);
            const std::vector<uint8_t> after = bytesOf(dst, bytesPerPixel);
            std::vector<uint8_t> want = before;
            for (int y = 0; y < 4; ++y)
                std::memcpy(&want[(2 + y) * row + 5 * bytesPerPixel], &s[(1 + y) * row + 3 * bytesPerPixel],
                    static_cast<size_t>(width) * bytesPerPixel);
            ASSERT_EQ(after, want) << width << " pixels";
        }
    }
};

TEST_P(NarrowCopyTest, SixteenBitRowsOfEveryWidth) { everyWidthCopies(format16(0xF800, 0x07E0, 0x001F), 2); }

TEST_P(NarrowCopyTest, TwentyFourBitRowsOfEveryWidth)
{
    everyWidthCopies(format16(0xFF0000, 0x00FF00, 0x0000FF, 24), 3);
}

TEST_P(NarrowCopyTest, ThirtyTwoBitRowsOfEveryWidth)
{
    everyWidthCopies(format16(0xFF0000, 0x00FF00, 0x0000FF, 32), 4);
}

TORVIK_AT_EACH_KERNEL_LEVEL(NarrowCopyTest);
