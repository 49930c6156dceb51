// Mirroring and rotation: the software versions that run on a machine without mirroring
// hardware, the hardware path when the machine has it, and the size and state checks.
#include "Surfaces.h"

#include <cmath>

namespace {

using Mirror = Surfaces;

constexpr uint16_t kKey = 0x07E0;

class Turns : public Mirror {
protected:
    Bitmap* picture(int w, int h)
    {
        Bitmap* b = make(w, h);
        b->setColorKey(kKey);
        paint(b, [](int x, int y) { return 0x8000 + 0x100 * y + x; });
        return b;
    }
    static uint16_t at(int x, int y) { return uint16_t(0x8000 + 0x100 * y + x); }
};

TEST_F(Turns, MirrorLeftRight)
{
    Bitmap* src = picture(7, 5);
    Bitmap* dst = make(7, 5);
    EXPECT_EQ(dst->mirrorHorizontal(src), 0);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            ASSERT_EQ(pixel(dst, x, y), at(6 - x, y));
    EXPECT_EQ(dst->isLocked(), 0);
    EXPECT_EQ(src->isLocked(), 0);
}

TEST_F(Turns, MirrorTopBottom)
{
    Bitmap* src = picture(7, 5);
    Bitmap* dst = make(7, 5);
    EXPECT_EQ(dst->mirrorVertical(src), 0);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            ASSERT_EQ(pixel(dst, x, y), at(x, 4 - y));
}

TEST_F(Turns, SizesMustMatch)
{
    Bitmap* src = picture(10, 10);
    Bitmap* wider = make(12, 10);
    Bitmap* taller = make(10, 11);
    EXPECT_EQ(wider->mirrorHorizontal(src), TORVIK_SIZE_MISMATCH);
    EXPECT_EQ(taller->mirrorVertical(src), TORVIK_SIZE_MISMATCH);
    EXPECT_EQ(wider->rotate(src, 90), TORVIK_SIZE_MISMATCH);
    EXPECT_EQ(src->mirrorHorizontal(nullptr), TORVIK_NO_SURFACE);
}

// On an odd square the centre is a pixel, so the quarter turns are exact.
TEST_F(Turns, QuarterTurnsOfAnOddSquare)
{
    const int n = 5;
    Bitmap* src = picture(n, n);
    struct Case {
        int degrees;
        int (*sx)(int, int);
        int (*sy)(int, int);
    } cases[] = {
        {90, [](int, int y) { return y; }, [](int x, int) { return 4 - x; }},
        {180, [](int x, int) { return 4 - x; }, [](int, int y) { return 4 - y; }},
        {270, [](int, int y) { return 4 - y; }, [](int x, int) { return x; }},
    };
    for (const Case& c : cases) {
        Bitmap* dst = make(n, n);
        EXPECT_EQ(dst->rotate(src, c.degrees), 0);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                ASSERT_EQ(pixel(dst, x, y), at(c.sx(x, y), c.sy(x, y))) << c.degrees << ": " << x << "," << y;
    }
}

// On an even square the centre is (n/2, n/2): the turn is a quarter about it, and the column
// or row that comes from beyond the source takes the source's key.
TEST_F(Turns, QuarterTurnOfAnEvenSquareKeysWhatFallsOutside)
{
    const int n = 6;
    Bitmap* src = picture(n, n);
    Bitmap* dst = make(n, n);
    EXPECT_EQ(dst->rotate(src, 90), 0);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            int sx = y, sy = n - x;  // cx + (y - cy), cy - (x - cx)
            uint16_t expected = sy < n ? at(sx, sy) : kKey;
            ASSERT_EQ(pixel(dst, x, y), expected) << x << "," << y;
        }
}

TEST_F(Turns, FreeAngleKeysTheCorners)
{
    const int n = 21;
    Bitmap* src = picture(n, n);
    Bitmap* dst = make(n, n);
    EXPECT_EQ(dst->rotate(src, 45), 0);
    EXPECT_EQ(pixel(dst, 0, 0), kKey);
    EXPECT_EQ(pixel(dst, n - 1, 0), kKey);
    EXPECT_EQ(pixel(dst, 0, n - 1), kKey);
    EXPECT_EQ(pixel(dst, n - 1, n - 1), kKey);
    EXPECT_EQ(pixel(dst, 10, 10), at(10, 10));
    // Every pixel as the formula gives it, with the library's angle constant.
    const double a = 45 * 0.0174532925, s = std::sin(a), c = std::cos(a);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            int dx = x - 10, dy = y - 10;
            int sx = 10 + int(dx * c + dy * s), sy = 10 + int(dy * c - dx * s);
            uint16_t expected = sx >= 0 && sx < n && sy >= 0 && sy < n ? at(sx, sy) : kKey;
            ASSERT_EQ(pixel(dst, x, y), expected) << x << "," << y;
        }
}

TEST_F(Turns, RotationByZeroDegreesCopies)
{
    Bitmap* src = picture(9, 4);
    Bitmap* dst = make(9, 4);
    EXPECT_EQ(dst->rotate(src, 0), 0);
    EXPECT_EQ(pixels(dst), pixels(src));
}

TEST_F(Turns, SoftwareVersionRefusesALockedSource)
{
    Bitmap* src = picture(4, 4);
    Bitmap* dst = make(4, 4);
    std::vector<uint16_t> before = pixels(dst);
    ASSERT_EQ(src->lock(0, 0), 0);
    int result = dst->mirrorHorizontal(src);
    EXPECT_NE(result, 0);
    EXPECT_EQ(dst->isLocked(), 0);
    EXPECT_EQ(src->isLocked(), 1);
    ASSERT_EQ(src->unlock(), 0);
    EXPECT_EQ(pixels(dst), before);
}

}  // namespace

namespace {

// With mirroring and rotation "hardware" the platform does the work; on an odd square its
// quarter turns and mirrors agree with the software versions pixel for pixel.
TEST_F(Turns, HardwareEffectsAgreeWithTheSoftwareVersions)
{
    const int n = 9;
    Bitmap* src = picture(n, n);
    std::vector<std::vector<uint16_t>> software;
    for (int op = 0; op < 5; ++op) {
        Bitmap* dst = make(n, n);
        int result = op == 0 ? dst->mirrorHorizontal(src)
            : op == 1        ? dst->mirrorVertical(src)
                             : dst->rotate(src, 90 * (op - 1));
        ASSERT_EQ(result, 0);
        software.push_back(pixels(dst));
    }
    platform::testing::DisplayDriverSettings driver = platform::testing::primaryDriver();
    driver.mirror = driver.rotation = true;
    useDriver(driver);
    Bitmap* hsrc = picture(n, n);
    for (int op = 0; op < 5; ++op) {
        Bitmap* dst = make(n, n);
        int result = op == 0 ? dst->mirrorHorizontal(hsrc)
            : op == 1        ? dst->mirrorVertical(hsrc)
                             : dst->rotate(hsrc, 90 * (op - 1));
        ASSERT_EQ(result, 0);
        EXPECT_EQ(pixels(dst), software[size_t(op)]) << "operation " << op;
    }
}

}  // namespace
