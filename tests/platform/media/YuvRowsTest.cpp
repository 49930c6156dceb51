// The YUV row loops at every kernel level: one row and two rows sharing chroma, in full and
// limited range, bit for bit what the plain loop gives, at widths around and below the vectors'
// steps, writing nothing past the rows. A level without loops of its own has none to test.
#include "media/YuvRows.h"
#include "KernelLevels.h"

#include <gtest/gtest.h>
#include <random>
#include <vector>

using namespace platform::media;

namespace {

constexpr size_t widths[] = {1, 2, 3, 15, 16, 31, 32, 33, 34, 63, 64, 65, 95, 150, 640};

class YuvRowsAtEachLevel : public testsupport::AtEachKernelLevel<::testing::Test> { };

// Bytes of every value, from a fixed seed; the extremes of each plane come up in wide rows.
std::vector<uint8_t> noise(std::mt19937& random, size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(random());
    return bytes;
}

TEST_P(YuvRowsAtEachLevel, OneRowMatchesThePlainLoop)
{
    const YuvRow row = pickYuvRow();
    if (!row)
        GTEST_SKIP() << "swscale converts at this level";
    std::mt19937 random(11);
    for (bool fullRange : {true, false}) {
        const YuvMatrix matrix = bt601(fullRange);
        for (size_t width : widths) {
            // Exactly the planes' bytes, so that a read past them is caught by the address checker.
            const std::vector<uint8_t> y = noise(random, width), u = noise(random, (width + 1) / 2),
                                       v = noise(random, (width + 1) / 2);
            std::vector<uint8_t> expected(3 * width + 16, 0xA5), got(3 * width + 16, 0xA5);
            yuvRowScalar(y.data(), u.data(), v.data(), expected.data(), width, matrix);
            row(y.data(), u.data(), v.data(), got.data(), width, matrix);
            EXPECT_EQ(got, expected) << (fullRange ? "full" : "limited") << " range, width " << width;
        }
    }
}

TEST_P(YuvRowsAtEachLevel, TwoRowsShareTheirChromaAsTwoSingleRows)
{
    const YuvRowPair pair = pickYuvRowPair();
    if (!pair)
        GTEST_SKIP() << "swscale converts at this level";
    std::mt19937 random(12);
    for (bool fullRange : {true, false}) {
        const YuvMatrix matrix = bt601(fullRange);
        for (size_t width : widths) {
            const std::vector<uint8_t> y0 = noise(random, width), y1 = noise(random, width),
                                       u = noise(random, (width + 1) / 2), v = noise(random, (width + 1) / 2);
            std::vector<uint8_t> expected0(3 * width + 16, 0xA5), expected1(expected0), got0(expected0),
                got1(expected0);
            yuvRowScalar(y0.data(), u.data(), v.data(), expected0.data(), width, matrix);
            yuvRowScalar(y1.data(), u.data(), v.data(), expected1.data(), width, matrix);
            pair(y0.data(), y1.data(), u.data(), v.data(), got0.data(), got1.data(), width, matrix);
            EXPECT_EQ(got0, expected0) << (fullRange ? "full" : "limited") << " range, width " << width;
            EXPECT_EQ(got1, expected1) << (fullRange ? "full" : "limited") << " range, width " << width;
        }
    }
}

TEST_P(YuvRowsAtEachLevel, ExtremeSamplesClampLikeThePlainLoop)
{
    const YuvRowPair pair = pickYuvRowPair();
    if (!pair)
        GTEST_SKIP() << "swscale converts at this level";
    // Every corner of the sample cube, where the sums saturate and the channels clamp.
    const uint8_t corners[] = {0, 1, 16, 128, 235, 240, 254, 255};
    std::vector<uint8_t> y, u, v;
    for (uint8_t cy : corners)
        for (uint8_t cu : corners)
            for (uint8_t cv : corners) {
                y.insert(y.end(), {cy, cy});
                u.push_back(cu);
                v.push_back(cv);
            }
    const size_t width = y.size();
    for (bool fullRange : {true, false}) {
        const YuvMatrix matrix = bt601(fullRange);
        std::vector<uint8_t> expected(3 * width), got0(3 * width), got1(3 * width);
        yuvRowScalar(y.data(), u.data(), v.data(), expected.data(), width, matrix);
        pair(y.data(), y.data(), u.data(), v.data(), got0.data(), got1.data(), width, matrix);
        EXPECT_EQ(got0, expected) << (fullRange ? "full" : "limited") << " range";
        EXPECT_EQ(got1, expected) << (fullRange ? "full" : "limited") << " range";
    }
}

TORVIK_AT_EACH_KERNEL_LEVEL(YuvRowsAtEachLevel);

}  // namespace
