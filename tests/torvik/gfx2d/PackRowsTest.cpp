// The packing loops of 3-byte pixels into 16-bit ones, at every kernel level: bit for bit what
// the pixel format's makeColor gives, for each layout the loaders meet, in both byte orders, at
// widths around and below the vectors' sizes, writing nothing past the row.
#include "gfx2d/PackRows.h"
#include "KernelLevels.h"
#include "gfx2d/PixelFormats.h"

#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <vector>

namespace {

struct Masks {
    const char* name;
    unsigned long red, green, blue;
};

constexpr Masks layouts[] = {
    {"5-6-5", 0xF800, 0x07E0, 0x001F},
    {"5-5-5", 0x7C00, 0x03E0, 0x001F},
    {"4-4-4", 0x0F00, 0x00F0, 0x000F},
    {"8-8-8 masks, cut to 16 bits", 0xFF0000, 0x00FF00, 0x0000FF},
    {"blue high, 5-6-5", 0x001F, 0x07E0, 0xF800},
    {"3-3-2", 0x00E0, 0x001C, 0x0003},
    {"no blue", 0xF800, 0x07E0, 0x0000},
    {"4-4-4 at the top", 0xF000, 0x0F00, 0x00F0},
};

constexpr size_t widths[] = {0, 1, 2, 3, 5, 7, 8, 9, 10, 11, 15, 16, 17, 18, 31, 32, 33, 47, 161, 640};

class PackRowsAtEachLevel : public testsupport::AtEachKernelLevel<::testing::Test> { };

TEST_P(PackRowsAtEachLevel, EveryLayoutAndWidthMatchesMakeColor)
{
    std::mt19937 random(7);
    const PackRow pack = pickPackRow();
    for (const Masks& masks : layouts) {
        std::unique_ptr<PixelFormat> format(newPixelFormat(masks.red, masks.green, masks.blue));
        const int rgbBits[3] = {format->redBits, format->greenBits, format->blueBits};
        const int rgbShifts[3] = {format->redShift, format->greenShift, format->blueShift};
        const int bgrBits[3] = {format->blueBits, format->greenBits, format->redBits};
        const int bgrShifts[3] = {format->blueShift, format->greenShift, format->redShift};
        const PackLayout rgb = packLayout(rgbBits, rgbShifts);
        const PackLayout bgr = packLayout(bgrBits, bgrShifts);
        for (size_t width : widths) {
            // Exactly the row's bytes, so that a read past them is caught by the address checker.
            std::vector<uint8_t> bytes(width * 3);
            for (uint8_t& b : bytes)
                b = static_cast<uint8_t>(random());
            for (bool bgrOrder : {false, true}) {
                std::vector<uint16_t> row(width + 8, 0xA5A5);
                pack(bytes.data(), row.data(), width, bgrOrder ? bgr : rgb);
                for (size_t x = 0; x < width; ++x) {
                    const uint8_t* p = &bytes[3 * x];
                    uint16_t expected = bgrOrder ? format->makeColor(p[2], p[1], p[0])
                                                 : format->makeColor(p[0], p[1], p[2]);
                    ASSERT_EQ(row[x], expected) << masks.name << (bgrOrder ? ", bgr" : ", rgb") << ", width "
                                                << width << ", pixel " << x;
                }
                for (size_t x = width; x < row.size(); ++x)
                    ASSERT_EQ(row[x], 0xA5A5)
                        << masks.name << ", width " << width << ": written past the row";
            }
        }
    }
}

TEST_P(PackRowsAtEachLevel, ExtremesOfEachChannelLandInTheirFields)
{
    // White, black and each channel alone at full and at the lowest kept bit.
    std::unique_ptr<PixelFormat> format(newPixelFormat(0xF800, 0x07E0, 0x001F));
    const int bits[3] = {5, 6, 5}, shifts[3] = {11, 5, 0};
    const PackLayout rgb = packLayout(bits, shifts);
    const uint8_t pixels[][3]
        = {{255, 255, 255}, {0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {8, 4, 8}, {7, 3, 7}};
    const uint16_t expected[] = {0xFFFF, 0x0000, 0xF800, 0x07E0, 0x001F, 0x0821, 0x0000};
    // Repeated to fill whole vectors as well as the scalar end.
    std::vector<uint8_t> bytes;
    for (int copy = 0; copy < 5; ++copy)
        for (const auto& p : pixels)
            bytes.insert(bytes.end(), p, p + 3);
    const size_t count = bytes.size() / 3;
    std::vector<uint16_t> row(count);
    pickPackRow()(bytes.data(), row.data(), count, rgb);
    for (size_t x = 0; x < count; ++x)
        ASSERT_EQ(row[x], expected[x % 7]) << "pixel " << x;
}

TORVIK_AT_EACH_KERNEL_LEVEL(PackRowsAtEachLevel);

}  // namespace
