// Text through FreeType and fontconfig: "Arial" as the library asks for it at 10 points,
// metrics, extents, drawing with anti-aliased edges, and the stock fixed font.
#include "DirectDrawFixture.h"

#include "platform/gdi.h"

#include <cstring>

// Checks GDI text calls on one 128 by 64 surface whose DC stays open through a test. A test that
// needs a font of its own creates it, selects it, measures or draws, then selects the old one back
// before deleting its own, since a GDI object must not be deleted while selected. Results are read
// as metrics, extents, single pixels or, with the DC released, the surface's contents.
class TextTest : public DirectDrawFixture {
protected:
    void SetUp() override
    {
        DirectDrawFixture::SetUp();
        target = surface(128, 64);
        ASSERT_EQ(target->GetDC(&dc), DD_OK);
    }
    void TearDown() override
    {
        // TearDown also runs after a failed SetUp, when dc may still be null.
        if (dc)
            target->ReleaseDC(dc);
        DirectDrawFixture::TearDown();
    }
    HFONT arial(int points, bool bold = false)
    {
        LOGFONTA f{};
        // A negative lfHeight asks for the em height, a positive one for the whole cell. At 96
        // dots per inch, 10 points become -13.
        f.lfHeight = -MulDiv(points, GetDeviceCaps(dc, LOGPIXELSY), 72);
        f.lfWeight = bold ? FW_BOLD : FW_NORMAL;
        f.lfQuality = PROOF_QUALITY;
        std::strcpy(f.lfFaceName, "Arial");
        return CreateFontIndirectA(&f);
    }
    IDirectDrawSurface4* target = nullptr;
    HDC dc = nullptr;
};

TEST_F(TextTest, MulDivRoundsAndRefusesZero)
{
    // 960 / 72 is 13.33 and gives 13; 3 / 2 is 1.5 and its half rounds up to 2.
    EXPECT_EQ(MulDiv(10, 96, 72), 13);
    EXPECT_EQ(MulDiv(-10, 96, 72), -13);
    EXPECT_EQ(MulDiv(3, 1, 2), 2);
    EXPECT_EQ(MulDiv(1, 1, 0), -1);
}

TEST_F(TextTest, ArialTenPointIsThirteenPixelsHigh)
{
    HFONT font = arial(10);
    ASSERT_NE(font, nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA m{};
    ASSERT_TRUE(GetTextMetricsA(dc, &m));
    // The em height is 13; the cell adds the internal leading above.
    EXPECT_EQ(m.tmHeight - m.tmInternalLeading, 13);
    EXPECT_EQ(m.tmHeight, m.tmAscent + m.tmDescent);
    EXPECT_GE(m.tmDescent, 2);
    EXPECT_GT(m.tmMaxCharWidth, m.tmAveCharWidth);
    SIZE a{}, ab{}, none{};
    ASSERT_TRUE(GetTextExtentPoint32A(dc, "A", 1, &a));
    ASSERT_TRUE(GetTextExtentPoint32A(dc, "AB", 2, &ab));
    ASSERT_TRUE(GetTextExtentPoint32A(dc, "AB", 0, &none));
    EXPECT_EQ(a.cy, m.tmHeight);
    EXPECT_GT(a.cx, 4);
    EXPECT_GT(ab.cx, a.cx);
    EXPECT_EQ(none.cx, 0);
    // "i" is narrower than "W" in a proportional face.
    SIZE i{}, w{};
    GetTextExtentPoint32A(dc, "i", 1, &i);
    GetTextExtentPoint32A(dc, "W", 1, &w);
    EXPECT_LT(i.cx, w.cx);
    SelectObject(dc, old);
    EXPECT_TRUE(DeleteObject(font));
}

TEST_F(TextTest, BoldIsWiderAndTextDrawsWithGreyEdges)
{
    HFONT regular = arial(10), bold = arial(10, true);
    ASSERT_NE(bold, nullptr);
    HGDIOBJ old = SelectObject(dc, regular);
    SIZE r{}, b{};
    GetTextExtentPoint32A(dc, "Hello", 5, &r);
    SelectObject(dc, bold);
    GetTextExtentPoint32A(dc, "Hello", 5, &b);
    EXPECT_GT(b.cx, r.cx);
    SelectObject(dc, regular);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    ASSERT_TRUE(TextOutA(dc, 2, 2, "Ag", 2));
    SIZE cell{};
    GetTextExtentPoint32A(dc, "Ag", 2, &cell);
    int bright = 0, grey = 0, outside = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 128; ++x) {
            COLORREF v = GetPixel(dc, x, y);
            if (!v)
                continue;
            // The text starts at (2, 2), so its ink must stay inside the measured cell counted
            // from there.
            if (x >= 2 + cell.cx || y >= 2 + cell.cy || x < 2 || y < 2)
                ++outside;
            (GetGValue(v) >= 192 ? bright : grey)++;
        }
    EXPECT_GT(bright, 10);
    EXPECT_GT(grey, 5);
    EXPECT_EQ(outside, 0);
    SelectObject(dc, old);
    DeleteObject(regular);
    DeleteObject(bold);
}

TEST_F(TextTest, OpaqueModeFillsTheCellAndStockFixedFontIsMonospaced)
{
    HGDIOBJ old = SelectObject(dc, GetStockObject(ANSI_FIXED_FONT));
    ASSERT_NE(old, nullptr);
    SIZE i{}, w{};
    GetTextExtentPoint32A(dc, "i", 1, &i);
    GetTextExtentPoint32A(dc, "W", 1, &w);
    EXPECT_EQ(i.cx, w.cx);
    EXPECT_GT(i.cx, 0);
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, RGB(0, 0, 255));
    SetTextColor(dc, RGB(255, 0, 0));
    ASSERT_TRUE(TextOutA(dc, 0, 0, " ", 1));
    // The DC is given back so that the pixels can be read, then taken again for the steps below
    // and for TearDown.
    ASSERT_EQ(target->ReleaseDC(dc), DD_OK);
    auto p = read(target);
    ASSERT_EQ(target->GetDC(&dc), DD_OK);
    // A space has no ink, so its cell shows only the background: blue, 0x001F. The checks take the
    // first and last pixel of the cell, at 128 pixels a row, and the one just right of it, still
    // 0.
    EXPECT_EQ(p[0], 0x001F);
    EXPECT_EQ(p[(i.cy - 1) * 128 + i.cx - 1], 0x001F);
    EXPECT_EQ(p[i.cx], 0);
    SelectObject(dc, old);
}

TEST_F(TextTest, UnknownFacesFallBackAndBadArgumentsFail)
{
    LOGFONTA f{};
    f.lfHeight = 12;
    std::strcpy(f.lfFaceName, "No Such Face At All");
    HFONT font = CreateFontIndirectA(&f);
    ASSERT_NE(font, nullptr);
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA m{};
    ASSERT_TRUE(GetTextMetricsA(dc, &m));
    // lfHeight was positive here, so it is compared with the full cell height, without taking off
    // the leading.
    EXPECT_NEAR(m.tmHeight, 12, 1);
    EXPECT_FALSE(TextOutA(dc, 0, 0, nullptr, 3));
    EXPECT_FALSE(GetTextExtentPoint32A(dc, "x", -1, nullptr));
    EXPECT_EQ(CreateFontIndirectA(nullptr), nullptr);
    SelectObject(dc, old);
    DeleteObject(font);
}
