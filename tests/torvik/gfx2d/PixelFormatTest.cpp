// Pixel formats: the conversions of the 5-6-5, 5-5-5 and generic kinds, the kind chosen by the
// masks, the field description and the format code.
#include "gfx2d/PixelFormats.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

std::unique_ptr<PixelFormat> format(unsigned long r, unsigned long g, unsigned long b)
{
    return std::unique_ptr<PixelFormat>(newPixelFormat(r, g, b));
}

TEST(PixelFormat, Rgb565Values)
{
    auto f = format(0xF800, 0x07E0, 0x001F);
    EXPECT_EQ(f->makeColor(255, 255, 255), 0xFFFF);
    EXPECT_EQ(f->makeColor(255, 0, 0), 0xF800);
    EXPECT_EQ(f->makeColor(0, 255, 0), 0x07E0);
    EXPECT_EQ(f->makeColor(0, 0, 255), 0x001F);
    EXPECT_EQ(f->makeColor(256, 0, 0), 0);  // only bits 3-7 of red matter
    EXPECT_EQ(f->makeColor(7, 3, 7), 0);
    EXPECT_EQ(f->splitColor(0xFFFF), 0x00FFFFFFul);
    EXPECT_EQ(f->splitColor(0x0841), 0x00080808ul);
    EXPECT_EQ(f->splitColor(0xF800), 0x00FF0000ul);
    EXPECT_EQ(f->splitColor(0x0020), 0x00000400ul);  // lowest green bit: 1 << 2, top bit replicated: 0
}

TEST(PixelFormat, Rgb555Values)
{
    auto f = format(0x7C00, 0x03E0, 0x001F);
    EXPECT_EQ(f->makeColor(255, 255, 255), 0x7FFF);
    EXPECT_EQ(f->makeColor(255, 0, 0), 0x7C00);
    EXPECT_EQ(f->makeColor(0, 4, 0), 0);  // green keeps five bits too
    EXPECT_EQ(f->splitColor(0x7FFF), 0x00FFFFFFul);
    EXPECT_EQ(f->splitColor(0xFFFF), f->splitColor(0x7FFF));
    EXPECT_EQ(f->splitColor(0x0421), 0x00080808ul);
}

TEST(PixelFormat, FastKindsRoundTripEveryPixel)
{
    struct Case {
        unsigned long r, g, b;
    } cases[] = {{0xF800, 0x07E0, 0x001F}, {0x7C00, 0x03E0, 0x001F}};
    for (auto c : cases) {
        auto fast = format(c.r, c.g, c.b);
        for (unsigned p = 0; p < 0x10000; ++p) {
            unsigned long rgb = fast->splitColor(p);
            unsigned back = fast->makeColor(int(rgb >> 16), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
            // Converting out and back in is the identity on every field bit.
            ASSERT_EQ(back, p & (c.r | c.g | c.b)) << std::hex << p;
        }
    }
}

TEST(PixelFormat, FieldDescription)
{
    struct Case {
        unsigned long r, g, b;
        int bits[3], shifts[3];
    } cases[] = {
        {0xF800, 0x07E0, 0x001F, {5, 6, 5}, {11, 5, 0}},
        {0x7C00, 0x03E0, 0x001F, {5, 5, 5}, {10, 5, 0}},
        {0x0F00, 0x00F0, 0x000F, {4, 4, 4}, {8, 4, 0}},
        {0x0000, 0xFF00, 0x0007, {0, 8, 3}, {0, 8, 0}},
    };
    for (auto c : cases) {
        auto f = format(c.r, c.g, c.b);
        EXPECT_EQ(f->redMask, c.r);
        EXPECT_EQ(f->greenMask, c.g);
        EXPECT_EQ(f->blueMask, c.b);
        EXPECT_EQ(f->redBits, c.bits[0]);
        EXPECT_EQ(f->greenBits, c.bits[1]);
        EXPECT_EQ(f->blueBits, c.bits[2]);
        EXPECT_EQ(f->redShift, c.shifts[0]);
        EXPECT_EQ(f->greenShift, c.shifts[1]);
        EXPECT_EQ(f->blueShift, c.shifts[2]);
    }
}

TEST(PixelFormat, Generic444)
{
    auto f = format(0x0F00, 0x00F0, 0x000F);
    EXPECT_EQ(f->makeColor(255, 255, 255), 0x0FFF);
    EXPECT_EQ(f->makeColor(0x10, 0x20, 0x30), 0x0123);
    // Four bits replicate once: 0xA becomes 0xAA.
    EXPECT_EQ(f->splitColor(0x0ABC), 0x00AABBCCul);
    // The argument is cut to 16 bits.
    EXPECT_EQ(f->splitColor(0xFFFF0ABCu), 0x00AABBCCul);
}

TEST(PixelFormat, GenericWideAndNarrowFields)
{
    // Red 2 bits at 14, green 10 bits at 4, blue 4 bits at 0.
    auto f = format(0xC000, 0x3FF0, 0x000F);
    // n > 8: v << (n - 8) | (v >> (16 - n)) & ((1 << (n - 8)) - 1); 0xFF -> 0x3FF.
    EXPECT_EQ(f->makeColor(0, 0xFF, 0), 0x3FF0);
    EXPECT_EQ(f->makeColor(0, 0x80, 0), 0x2020);
    // n < 8: v >> (8 - n); components are not masked, so 256 spills into the next field up.
    EXPECT_EQ(f->makeColor(0xC0, 0, 0), 0xC000);
    EXPECT_EQ(f->makeColor(0, 0, 256), 0x0010);
    // Split: red with 2 bits gets zero low bits (n < 4), green drops its low 2 bits.
    EXPECT_EQ(f->splitColor(0xC000), 0x00C00000ul);
    EXPECT_EQ(f->splitColor(0x3FF0), 0x0000FF00ul);
    EXPECT_EQ(f->splitColor(0x0008), 0x00000088ul);
}

TEST(PixelFormat, Generic888IsCutToSixteenBits)
{
    auto f = format(0xFF0000, 0x00FF00, 0x0000FF);
    EXPECT_EQ(f->makeColor(0x12, 0x34, 0x56), 0x3456);
    EXPECT_EQ(f->splitColor(0x3456), 0x00003456ul);
}

TEST(PixelFormat, FormatCodes)
{
    struct Case {
        unsigned long r, g, b;
        int code;
    } cases[] = {
        {0xF800, 0x07E0, 0x001F, 0},
        {0x7C00, 0x03E0, 0x001F, 1},
        {0x0F00, 0x00F0, 0x000F, 2},
        {0xFF0000, 0x00FF00, 0x0000FF, 3},
        {0x001F, 0x07E0, 0xF800, 4},
        {0xF800, 0x07E0, 0x003F, 4},
    };
    for (auto c : cases)
        EXPECT_EQ(pixelFormatCode(c.r, c.g, c.b), c.code) << std::hex << c.r;
}

TEST(PixelFormat, KindIsChosenByExactMasks)
{
    EXPECT_TRUE(is565(*format(0xF800, 0x07E0, 0x001F)));
    EXPECT_TRUE(is555(*format(0x7C00, 0x03E0, 0x001F)));
    // Swapped red and blue: generic, and it converts by its own masks.
    auto bgr = format(0x001F, 0x07E0, 0xF800);
    EXPECT_FALSE(is565(*bgr));
    EXPECT_EQ(bgr->makeColor(255, 0, 0), 0x001F);
    EXPECT_EQ(bgr->splitColor(0xF800), 0x000000FFul);
}

}  // namespace
