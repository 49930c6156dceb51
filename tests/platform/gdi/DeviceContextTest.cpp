// Device contexts on surfaces: pixels, pens and lines (end point not drawn), ellipses,
// rectangle fills, stock objects, selection and deletion, copies between contexts.
#include "DirectDrawFixture.h"

#include "platform/gdi.h"

// Draws through GDI calls on the device context of a 20 by 12 surface with 16-bit pixels and
// checks the result, either with GetPixel or in the surface's own memory. The fixture keeps the
// context open for the whole test; reading the memory means releasing it, copying the pixels and
// getting it again. The copy is row by row, so point (x, y) is at y * 20 + x.
class DeviceContextTest : public DirectDrawFixture {
protected:
    void SetUp() override
    {
        DirectDrawFixture::SetUp();
        target = surface(20, 12);
        ASSERT_EQ(target->GetDC(&dc), DD_OK);
    }
    void TearDown() override
    {
        if (dc)
            target->ReleaseDC(dc);
        DirectDrawFixture::TearDown();
    }
    // The context may come back as a different handle, so tests must go on using the member and
    // not a copy saved earlier.
    std::vector<uint16_t> pixels()
    {
        EXPECT_EQ(target->ReleaseDC(dc), DD_OK);
        auto p = read(target);
        EXPECT_EQ(target->GetDC(&dc), DD_OK);
        return p;
    }
    IDirectDrawSurface4* target = nullptr;
    HDC dc = nullptr;
};

TEST_F(DeviceContextTest, PixelsConvertBetweenColoursAndTheSurfaceLayout)
{
    // Red and blue keep their top five bits and green its top six: 8 becomes 1, 2 and 1, packed as
    // 0x0800 + 0x0040 + 0x0001 = 0x0841. 7, 3 and 7 lie below the lowest kept bits and turn black.
    // SetPixel returns the colour as stored, not as passed.
    struct Case {
        COLORREF in;
        uint16_t pixel;
        COLORREF out;
    } cases[] = {
        {RGB(255, 0, 0), 0xF800, RGB(255, 0, 0)},
        {RGB(0, 255, 0), 0x07E0, RGB(0, 255, 0)},
        {RGB(8, 8, 8), 0x0841, RGB(8, 8, 8)},
        {RGB(255, 255, 255), 0xFFFF, RGB(255, 255, 255)},
        {RGB(7, 3, 7), 0x0000, RGB(0, 0, 0)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SetPixel(dc, 3, 4, c.in), c.out);
        EXPECT_EQ(GetPixel(dc, 3, 4), c.out);
        EXPECT_EQ(pixels()[4 * 20 + 3], c.pixel);
    }
    EXPECT_EQ(SetPixel(dc, 20, 0, 0), CLR_INVALID);
    EXPECT_EQ(GetPixel(dc, -1, 0), CLR_INVALID);
    EXPECT_EQ(GetPixel(reinterpret_cast<HDC>(0x1234), 0, 0), CLR_INVALID);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 16);
}

TEST_F(DeviceContextTest, LinesLeaveOutTheEndPointAndWidePensCoverMore)
{
    HPEN white = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    HGDIOBJ old = SelectObject(dc, white);
    ASSERT_NE(old, nullptr);
    MoveToEx(dc, 2, 1, nullptr);
    ASSERT_TRUE(LineTo(dc, 8, 1));
    for (int x = 0; x < 20; ++x)
        EXPECT_EQ(GetPixel(dc, x, 1), (x >= 2 && x < 8) ? RGB(255, 255, 255) : 0u) << x;
    // MoveToEx hands back the position it replaces. That is x = 8, the line's end point, although
    // that pixel was not drawn.
    POINT at{};
    MoveToEx(dc, 0, 0, &at);
    EXPECT_EQ(at.x, 8);

    HPEN wide = CreatePen(PS_SOLID, 2, RGB(255, 0, 0));
    EXPECT_EQ(SelectObject(dc, wide), white);
    MoveToEx(dc, 5, 5, nullptr);
    LineTo(dc, 5, 9);
    int count = 0;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x)
            count += GetPixel(dc, x, y) == RGB(255, 0, 0);
    // Points y = 5 … 8, each a 2 × 2 square reaching one pixel up and left: columns 4 and 5,
    // rows 4 to 8.
    EXPECT_EQ(count, 10);
    EXPECT_EQ(GetPixel(dc, 4, 4), RGB(255, 0, 0));
    EXPECT_EQ(GetPixel(dc, 5, 9), 0u);
    // A selected pen cannot be deleted; once replaced it can.
    EXPECT_FALSE(DeleteObject(wide));
    SelectObject(dc, old);
    EXPECT_TRUE(DeleteObject(wide));
    // The white pen was deselected when the wide one took its place, so it can go at once; the
    // second deletion fails because the handle is no longer valid.
    EXPECT_TRUE(DeleteObject(white));
    EXPECT_FALSE(DeleteObject(white));
    // Deleting a stock object reports success but has no effect, so the brush must still be there
    // afterwards.
    EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_BRUSH)));
    EXPECT_NE(GetStockObject(BLACK_BRUSH), nullptr);
}

TEST_F(DeviceContextTest, EllipseIsOutlinedWithThePenAndFilledWithTheBrush)
{
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, CreateSolidBrush(RGB(0, 0, 255)));
    ASSERT_TRUE(Ellipse(dc, 2, 1, 12, 11));
    // The blue brush was never stored in a variable; its handle comes back only when the old brush
    // is selected again. That call is evaluated first, so the brush is no longer selected when it
    // is deleted.
    DeleteObject(SelectObject(dc, oldBrush));
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    auto p = pixels();
    EXPECT_EQ(p[6 * 20 + 7], 0x001F);  // centre: brush
    EXPECT_EQ(p[6 * 20 + 2], 0xF800);  // left edge: pen
    EXPECT_EQ(p[1 * 20 + 2], 0);  // corner of the box: untouched
    EXPECT_EQ(p[6 * 20 + 12], 0);  // right is exclusive
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x)
            if (x < 2 || x >= 12 || y < 1 || y >= 11) {
                EXPECT_EQ(p[y * 20 + x], 0) << x << "," << y;
            }
}

TEST_F(DeviceContextTest, FillRectUsesTheBrushWithExclusiveEdges)
{
    RECT r{1, 2, 4, 5};
    EXPECT_NE(FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))), 0);
    // A null brush makes the call fail.
    EXPECT_EQ(FillRect(dc, &r, nullptr), 0);
    auto p = pixels();
    int count = 0;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x) {
            bool inside = x >= 1 && x < 4 && y >= 2 && y < 5;
            EXPECT_EQ(p[y * 20 + x], inside ? 0xFFFF : 0);
            count += inside;
        }
    EXPECT_EQ(count, 9);
}

TEST_F(DeviceContextTest, BitBltConvertsBetweenLayoutsAndClips)
{
    DDPIXELFORMAT f555 = format16(0x7C00, 0x03E0, 0x001F);
    IDirectDrawSurface4* other = surface(4, 4, DDSCAPS_OFFSCREENPLAIN, &f555);
    write(other, std::vector<uint16_t>(16, 0x03E0));  // green in 5-5-5
    HDC from = nullptr;
    ASSERT_EQ(other->GetDC(&from), DD_OK);
    // Only the top left 2 by 2 pixels of the 4 by 4 block fit at (18, 10) on a 20 by 12 surface.
    // Full green moves from five bits, 0x03E0, to six, 0x07E0.
    EXPECT_TRUE(BitBlt(dc, 18, 10, 4, 4, from, 0, 0, SRCCOPY));
    ASSERT_EQ(other->ReleaseDC(from), DD_OK);
    auto p = pixels();
    EXPECT_EQ(p[10 * 20 + 18], 0x07E0);
    EXPECT_EQ(p[11 * 20 + 19], 0x07E0);
    EXPECT_EQ(p[9 * 20 + 18], 0);

    HDC memory = CreateCompatibleDC(nullptr);
    ASSERT_NE(memory, nullptr);
    // A context that belongs to a surface is given back with ReleaseDC, so DeleteDC must refuse it
    // and leave it usable for TearDown.
    EXPECT_FALSE(DeleteDC(dc));
    EXPECT_TRUE(DeleteDC(memory));
}

TEST_F(DeviceContextTest, ReleaseOnALostSurfaceKeepsTheContextForTheRetry)
{
    platform::testing::loseAllSurfaces();
    EXPECT_EQ(target->ReleaseDC(dc), DDERR_SURFACELOST);
    ASSERT_EQ(target->Restore(), DD_OK);
    // The failed release left the handle valid, so the same one is accepted after the restore.
    EXPECT_EQ(target->ReleaseDC(dc), DD_OK);
    // Cleared first, so that TearDown does not release the old handle again if GetDC fails.
    dc = nullptr;
    ASSERT_EQ(target->GetDC(&dc), DD_OK);
}
