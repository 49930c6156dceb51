// GDI on a drawable: every GDI operation needs the device context of beginGDI, which also
// hides the surface from copies; the pixels drawn land in the surface.
#include "Surfaces.h"

#include "platform/gdi.h"

namespace {

using Gdi = Surfaces;

// Each GDI call refuses with TORVIK_NO_DC before beginGDI, even gdiGetPixel, whose int result
// otherwise carries a colour, and endGDI with nothing to end.
TEST_F(Gdi, WithoutDeviceContext)
{
    Bitmap* b = make(16, 16);
    EXPECT_EQ(b->getDC(), nullptr);
    EXPECT_EQ(b->endGDI(), TORVIK_NO_DC);
    EXPECT_EQ(b->gdiFillBlack(0, 0, 4, 4), TORVIK_NO_DC);
    EXPECT_EQ(b->gdiSetPixel(1, 1, 0), TORVIK_NO_DC);
    EXPECT_EQ(b->gdiSetPixelRGB(1, 1, 1, 2, 3), TORVIK_NO_DC);
    EXPECT_EQ(b->gdiGetPixel(1, 1), TORVIK_NO_DC);
    EXPECT_EQ(b->gdiEllipse(0, 0, 4, 4), TORVIK_NO_DC);
    EXPECT_EQ(b->gdiLine(0, 0, 4, 4), TORVIK_NO_DC);
    EXPECT_EQ(b->gdiSetPenColor(1, 2, 3), TORVIK_NO_DC);
    EXPECT_EQ(b->gdiSetBackColor(1, 2, 3), TORVIK_NO_DC);
    EXPECT_EQ(b->gdiText(0, 0, 0, "x"), TORVIK_NO_DC);
}

TEST_F(Gdi, PixelsThroughTheDeviceContext)
{
    Bitmap* b = make(16, 16);
    paint(b, [](int, int) { return 0xFFFF; });
    ASSERT_EQ(b->beginGDI(), 0);
    EXPECT_NE(b->getDC(), nullptr);
    // While the context is open the bitmap offers no surface and cannot be locked; endGDI below
    // brings the surface back.
    EXPECT_EQ(b->getSurface(), nullptr);
    EXPECT_EQ(b->lock(0, 0), DDERR_SURFACEBUSY);
    EXPECT_EQ(b->gdiSetPixel(2, 3, RGB(255, 0, 0)), 0);
    EXPECT_EQ(b->gdiSetPixelRGB(4, 5, 0x100, 0x1FF, 0), 0);  // low bytes: (0, 255, 0)
    EXPECT_EQ(b->gdiGetPixel(2, 3), int(RGB(255, 0, 0)));
    // Success is a nonzero result here, unlike the 0 of the neighbouring calls, and getLastResult
    // is nonzero as well.
    EXPECT_EQ(b->gdiFillBlack(8, 8, 10, 11) != 0, true);
    EXPECT_EQ(b->getLastResult() != 0, true);
    EXPECT_EQ(b->endGDI(), 0);
    EXPECT_EQ(b->getDC(), nullptr);
    EXPECT_NE(b->getSurface(), nullptr);
    // The surface is 5-6-5: full red is 31 << 11 = 0xF800 and full green 63 << 5 = 0x07E0.
    EXPECT_EQ(pixel(b, 2, 3), 0xF800);
    EXPECT_EQ(pixel(b, 4, 5), 0x07E0);
    // The fill's right and bottom are exclusive.
    EXPECT_EQ(pixel(b, 8, 8), 0x0000);
    // The fill from (8, 8) to (10, 11) covers columns 8-9 and rows 8-10, so (9, 10) is its last
    // pixel.
    EXPECT_EQ(pixel(b, 9, 10), 0x0000);
    EXPECT_EQ(pixel(b, 10, 10), 0xFFFF);
    EXPECT_EQ(pixel(b, 9, 11), 0xFFFF);
}

TEST_F(Gdi, PenLinesTextAndMetrics)
{
    Bitmap* b = make(64, 32);
    paint(b, [](int, int) { return 0; });
    ASSERT_EQ(b->beginGDI(), 0);
    EXPECT_GT(b->gdiCharWidth(), 0);
    EXPECT_GT(b->gdiCharHeight(), 0);
    EXPECT_EQ(b->gdiSetPenColor(0, 0, 255), 0);
    EXPECT_EQ(b->gdiLine(2, 2, 20, 2), 0);
    EXPECT_EQ(b->gdiSetBackColor(10, 20, 30), 0);
    EXPECT_EQ(b->gdiText(30, 4, RGB(0, 255, 0), "Hi"), 0);
    // A null string is accepted and answers 0.
    EXPECT_EQ(b->gdiText(30, 4, RGB(0, 255, 0), nullptr), 0);
    EXPECT_EQ(b->gdiEllipse(0, 10, 20, 30), 0);
    EXPECT_EQ(b->endGDI(), 0);
    std::vector<uint16_t> p = pixels(b);
    EXPECT_EQ(p[2 * 64 + 10], 0x001F);  // the blue pen
    int green = 0, white = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
            // The text starts at column 30, clear of the ellipse and the pen line. One pure green
            // pixel is enough, as the glyphs' shapes depend on the font.
            green += x >= 30 && p[size_t(y * 64 + x)] == 0x07E0;
            // Columns 0-20 from row 10 down hold the whole ellipse and leave out the pen line on
            // row 2.
            white += x < 21 && y >= 10 && p[size_t(y * 64 + x)] == 0xFFFF;
        }
    EXPECT_GT(green, 0);  // the text
    EXPECT_EQ(white, 0);  // the ellipse used the blue pen, not the white one of beginGDI
    EXPECT_EQ(p[20 * 64 + 10], 0x0000);  // filled with the black brush
}

TEST_F(Gdi, BeginGdiSelectsAWhitePen)
{
    Bitmap* b = make(32, 8);
    paint(b, [](int, int) { return 0; });
    ASSERT_EQ(b->beginGDI(), 0);
    // No pen colour is set first, so the line shows the pen that beginGDI selected, on a bitmap
    // painted black.
    EXPECT_EQ(b->gdiLine(1, 4, 30, 4), 0);
    EXPECT_EQ(b->endGDI(), 0);
    EXPECT_EQ(pixel(b, 15, 4), 0xFFFF);
}

TEST_F(Gdi, LostSurfaceWhenOpening)
{
    Bitmap* b = make(8, 8);
    // One lost GetDC is recovered: the surface is restored and the call repeated, so the caller
    // sees 0.
    platform::testing::failNext("IDirectDrawSurface4::GetDC", DDERR_SURFACELOST);
    EXPECT_EQ(b->beginGDI(), 0);
    EXPECT_EQ(b->endGDI(), 0);
    // Two failures also use up the repeat, so the loss is reported and no context stays open.
    platform::testing::failNext("IDirectDrawSurface4::GetDC", DDERR_SURFACELOST, 2);
    EXPECT_EQ(b->beginGDI(), DDERR_SURFACELOST);
    EXPECT_EQ(b->getDC(), nullptr);
    platform::testing::failNext("IDirectDrawSurface4::GetDC", DDERR_SURFACELOST);
    // When Restore itself fails, the caller still gets GetDC's DDERR_SURFACELOST, not the
    // DDERR_GENERIC of Restore.
    platform::testing::failNext("IDirectDrawSurface4::Restore", DDERR_GENERIC);
    EXPECT_EQ(b->beginGDI(), DDERR_SURFACELOST);
    EXPECT_EQ(b->getDC(), nullptr);
}

TEST_F(Gdi, FailedReleaseStillClosesTheContext)
{
    Bitmap* b = make(8, 8);
    ASSERT_EQ(b->beginGDI(), 0);
    platform::testing::failNext("IDirectDrawSurface4::ReleaseDC", DDERR_SURFACELOST);
    EXPECT_EQ(b->endGDI(), 0);  // restored and given back on the repeat
    EXPECT_EQ(b->getDC(), nullptr);
    EXPECT_NE(b->getSurface(), nullptr);
}

}  // namespace
