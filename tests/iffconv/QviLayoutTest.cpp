// The fixed parts of a QVI file and the small routines of the converter: the header template
// against the tracker's layout, the closing block, the volume byte, stupidlong and the
// byte-comparison routines.
#include "IffFixtures.h"
#include "IffHeaders.h"
#include "QviHeader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace iffconv;

TEST(QviLayout, TemplateHoldsTheInstrumentLayout)
{
    Bytes layout = instrumentLayout();
    for (std::size_t offset = 0; offset < layout.size(); ++offset) {
        // At the skipped offsets the layout only has placeholder zeros, so comparing them would
        // say nothing about the template. EXPECT lets one run list every differing offset.
        if (!filled(offset)) {
            EXPECT_EQ(bin_ert[offset], layout[offset]) << "header offset " << offset;
        }
    }
}

TEST(QviLayout, ClosingBlockIsOneThenFifteenZeros)
{
    // Fatal, because the checks below index the block. These are the 16 bytes that follow the
    // sample data in a converted file.
    ASSERT_EQ(veg.size(), 16u);
    EXPECT_EQ(veg[0], 0x01);
    for (std::size_t i = 1; i < veg.size(); ++i)
        EXPECT_EQ(veg[i], 0x00) << i;
}

TEST(QviLayout, VolumeByteIsHalfTheIffVolumeWrapped)
{
    // The two bytes form one 16-bit number that is halved and cut to eight bits. 0x0101 is 257,
    // and half of it drops the odd bit to give 0x80; 0xFFFF halves to 0x7FFF, whose low byte is
    // 0xFF.
    struct Case {
        std::uint8_t hi, lo, expected;
    } cases[] = {
        {0x01, 0x00, 0x80},  // IFF volume 1.0
        {0x00, 0x80, 0x40},  // 0.5
        {0x02, 0x00, 0x00},  // 2.0 wraps
        {0x00, 0x00, 0x00},
        {0xFF, 0xFF, 0xFF},
        {0x01, 0x01, 0x80},
        {0x00, 0x01, 0x00},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qviVolume(c.hi, c.lo), c.expected) << int(c.hi) << " " << int(c.lo);
}

TEST(IffHeaders, StupidlongIsBigEndianAndSigned)
{
    EXPECT_EQ(stupidlong(0, 0, 0, 0), 0);
    EXPECT_EQ(stupidlong(0x12, 0x34, 0x56, 0x78), 0x12345678);
    EXPECT_EQ(stupidlong(0, 0, 0x03, 0xE8), 1000);
    EXPECT_EQ(stupidlong(0x7F, 0xFF, 0xFF, 0xFF), 0x7FFFFFFF);
    // The lowest 32-bit value is written as a subtraction because 2147483648 does not fit an `int`
    // literal.
    EXPECT_EQ(stupidlong(0x80, 0, 0, 0), -2147483647 - 1);
    EXPECT_EQ(stupidlong(0xFF, 0xFF, 0xFF, 0xFD), -3);
    // The overload for a four-byte block must read the bytes in the same order as the one with
    // four arguments.
    EXPECT_EQ(stupidlong(long2{0x00, 0x01, 0x00, 0x00}), 65536);
}

TEST(IffHeaders, ComparisonsCountDifferingPositions)
{
    // Both routines have the same signature and must give the same results. `strcmp8` is also
    // called with 4, so the length comes from the argument and not from the name.
    for (auto compare : {strcmp4, strcmp8}) {
        EXPECT_EQ(compare("FORM", "FORM", 4), 0);
        EXPECT_EQ(compare("FORX", "FORM", 4), 1);
        EXPECT_EQ(compare("RIFF", "FORM", 4), 4);
        EXPECT_EQ(compare("ABCD", "ABCE", 3), 0);  // only the first len bytes
        EXPECT_EQ(compare("A\0CD", "A\0XD", 4), 1);  // a zero byte does not stop it
        // The first four bytes agree, and NAME differs from VHDR in all four places.
        EXPECT_EQ(compare("8SVXNAME", "8SVXVHDR", 8), 4);
        EXPECT_EQ(compare("AAAA", "BBBB", 4), compare("BBBB", "AAAA", 4));  // no lexical order
    }
}

TEST(IffHeaders, BlocksAreReadFieldByField)
{
    // Each byte holds its own offset, so a value read back tells where the field was taken from.
    // With 78 bytes nothing wraps.
    std::vector<std::uint8_t> bytes(78);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = std::uint8_t(i);
    IFFheader h = readIFFheader(bytes.data());
    EXPECT_EQ(h.main_id[0], 0);
    EXPECT_EQ(h.type[0], 8);
    EXPECT_EQ(h.type[7], 15);
    EXPECT_EQ(h.name[0], 20);
    EXPECT_EQ(h.name[21], 41);
    // The second block starts right after the 22-byte name, which occupies offsets 20 to 41.
    IFFheader2 h2 = readIFFheader2(bytes.data() + 42);
    EXPECT_EQ(h2.vhdr_id[0], 42);
    EXPECT_EQ(stupidlong(h2.ls), stupidlong(54, 55, 56, 57));
    EXPECT_EQ(stupidlong(h2.llen), stupidlong(58, 59, 60, 61));
    EXPECT_EQ(h2.volumeHiByte, 67);
    EXPECT_EQ(h2.volumeLoByte, 68);
    EXPECT_EQ(h2.body_id[0], 70);
    // The last field ends at offset 77, so sample data can begin at 78.
    EXPECT_EQ(stupidlong(h2.sl), stupidlong(74, 75, 76, 77));
}

}  // namespace
