// The BMP loader on files made to lie: runs past the row, deltas out of the image, data that
// ends early, palettes and offsets past the end, sizes that cannot be held. Each is refused
// without reading or writing outside a buffer (the sanitizers watch); the honest forms of the
// same files load with the pixels they describe.
#include "TestSupport.h"
#include "platform/gdi.h"
#include "platform/testing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Appends the low 16 bits, low byte first as BMP stores them: 0x1234 becomes 34 12. Higher bits
// are dropped.
void put16(Bytes& b, uint32_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void put32(Bytes& b, uint32_t v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// The fields of one BMP file. The defaults describe a 2 by 2, 8-bit, uncompressed image, but a
// test must still supply pixels and palette. A negative height means that the top row is stored
// first.
struct Recipe {
    int32_t width = 2;
    int32_t height = 2;
    uint16_t bits = 8;
    uint32_t compression = 0;
    std::vector<uint32_t> palette;  // 0x00RRGGBB
    uint32_t colorsUsed = 0;
    Bytes pixels;
    int64_t offset = -1;  // -1: right after the palette
    uint32_t fileSize = 0;  // 0: the real size
    int64_t statedOffset = -1;  // what the header says, where it differs from the layout
};

// Writes the 14-byte file header, the 40-byte info header, the palette, zeros up to the pixel
// offset, then the pixels. Nothing is checked, so a recipe can contradict itself and the file will
// too.
Bytes bmp(const Recipe& s)
{
    // Four palette entries put the pixels at 54 + 16 = 70.
    const uint32_t offset = s.offset >= 0 ? uint32_t(s.offset) : uint32_t(54 + 4 * s.palette.size());
    Bytes b{'B', 'M'};
    put32(b, s.fileSize ? s.fileSize : uint32_t(offset + s.pixels.size()));
    put32(b, 0);
    put32(b, s.statedOffset >= 0 ? uint32_t(s.statedOffset) : offset);
    put32(b, 40);
    // Negative sizes keep their two's complement bits: -2 is written as 0xFFFFFFFE.
    put32(b, uint32_t(s.width));
    put32(b, uint32_t(s.height));
    put16(b, 1);
    put16(b, s.bits);
    put32(b, s.compression);
    // An uncompressed image may state a size of 0; a compressed one gives its real byte count.
    put32(b, s.compression ? uint32_t(s.pixels.size()) : 0);
    put32(b, 2835);
    put32(b, 2835);
    put32(b, s.colorsUsed);
    put32(b, 0);
    for (uint32_t c : s.palette) {
        // Low byte first, 0x00RRGGBB lands as blue, green, red and a zero, the order of a palette
        // entry.
        put32(b, c & 0xFFFFFF);
    }
    while (b.size() < offset)
        b.push_back(0);
    b.insert(b.end(), s.pixels.begin(), s.pixels.end());
    return b;
}

// Each test describes a file with a Recipe, turns it into bytes with bmp() and passes them to
// load(), which writes them to disk and reads them back through LoadImageA. An empty result stands
// for a refusal.
class BmpCrafted : public testing::Test {
protected:
    void SetUp() override { platform::testing::useVirtualMachine(); }

    // Loads the bytes as a file; the pixels (top row first) when it loads, else empty.
    std::vector<uint32_t> load(const Bytes& file, int* width = nullptr)
    {
        testsupport::writeFile("crafted.bmp", file);
        HANDLE h
            = LoadImageA(nullptr, "crafted.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION);
        if (!h)
            return {};
        BITMAP info{};
        EXPECT_NE(GetObjectA(h, sizeof info, &info), 0);
        if (width)
            *width = info.bmWidth;
        const auto* bits = static_cast<const uint32_t*>(info.bmBits);
        // The pixels are copied out first, because the bitmap's memory goes away with
        // DeleteObject.
        std::vector<uint32_t> out(bits, bits + size_t(info.bmWidth) * size_t(info.bmHeight));
        DeleteObject(h);
        return out;
    }
};

const std::vector<uint32_t> kPalette{0x000000, 0xFF0000, 0x00FF00, 0x0000FF};

TEST_F(BmpCrafted, Rle8RunsAndTheirLimits)
{
    Recipe s;
    s.width = 4;
    s.height = 2;
    s.compression = 1;
    s.palette = kPalette;
    s.colorsUsed = 4;
    // Bottom row: 3 x index 1, then a delta of one pixel; end of line; top row: absolute 2,3,1.
    s.pixels = {3, 1, 0, 2, 1, 0, 0, 0, 0, 3, 2, 3, 1, 0, 0, 1};
    // The top row comes first here although the file stores it last. The pixel skipped by the
    // delta and the one after the absolute run were never written and come out as 0x000000. The
    // absolute run of 3 carries a zero byte to make its length even.
    EXPECT_EQ(load(bmp(s)),
        (std::vector<uint32_t>{
            0x00FF00, 0x0000FF, 0xFF0000, 0x000000, 0xFF0000, 0xFF0000, 0xFF0000, 0x000000}));

    struct Lie {
        const char* what;
        Bytes pixels;
    };
    // Each stream breaks one limit of the 4 by 2 image: a run of 5 in a row of 4, a delta of 3
    // rows in an image of 2, index 9 in a palette of 4.
    const Lie lies[] = {
        {"run past the row", {5, 1, 0, 1}},
        {"absolute run past the row", {0, 5, 1, 1, 1, 1, 1, 0, 0, 1}},
        {"delta past the right edge", {0, 2, 5, 0, 0, 1}},
        {"delta past the top", {0, 2, 0, 3, 0, 1}},
        {"rows past the top", {0, 0, 0, 0, 1, 1, 0, 1}},
        {"no end of bitmap", {2, 1}},
        {"absolute run cut short", {0, 4, 1, 1}},
        {"delta cut short", {0, 2, 1}},
        {"index beyond the palette", {2, 9, 0, 1}},
    };
    for (const Lie& lie : lies) {
        s.pixels = lie.pixels;
        EXPECT_TRUE(load(bmp(s)).empty()) << lie.what;
    }
    s.height = -2;
    // The stream is only the end marker, so no run or delta can be the cause of the refusal.
    s.pixels = {0, 1};
    EXPECT_TRUE(load(bmp(s)).empty()) << "top-down RLE";
}

TEST_F(BmpCrafted, Rle4NibblesAndTheirLimits)
{
    Recipe s;
    s.width = 6;
    s.height = 1;
    s.bits = 4;
    s.compression = 2;
    s.palette = kPalette;
    s.colorsUsed = 4;
    // An encoded run of 3 alternating 1, 2, then an absolute run of 3 nibbles 3, 0, 1 (two bytes).
    s.pixels = {3, 0x12, 0, 3, 0x30, 0x10, 0, 1};
    // The byte 0x12 is used high nibble first, giving 1, 2, 1; the absolute nibbles 3, 0, 1 follow
    // from 0x30 and 0x10, whose last nibble is unused.
    EXPECT_EQ(
        load(bmp(s)), (std::vector<uint32_t>{0xFF0000, 0x00FF00, 0xFF0000, 0x0000FF, 0x000000, 0xFF0000}));
    s.pixels = {7, 0x12, 0, 1};
    EXPECT_TRUE(load(bmp(s)).empty()) << "run past the row";
}

TEST_F(BmpCrafted, UncompressedRowsAndTruncation)
{
    Recipe s;
    s.width = 3;
    s.height = 2;
    s.bits = 24;
    // Rows of 9 bytes padded to 12, bottom row first.
    s.pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 10, 11, 12, 13, 14, 15, 16, 17, 18, 0, 0, 0};
    // Pixels are stored blue, green, red, so the bytes 1, 2, 3 become 0x030201.
    EXPECT_EQ(
        load(bmp(s)), (std::vector<uint32_t>{0x0C0B0A, 0x0F0E0D, 0x121110, 0x030201, 0x060504, 0x090807}));
    // The last row may lack its padding, nothing more.
    Recipe unpadded = s;
    // 21 bytes are one full row of 12 and the 9 pixel bytes of the next; 20 cut into its last
    // pixel.
    unpadded.pixels.resize(21);
    EXPECT_FALSE(load(bmp(unpadded)).empty());
    unpadded.pixels.resize(20);
    EXPECT_TRUE(load(bmp(unpadded)).empty());
    Recipe topDown = s;
    topDown.height = -2;
    EXPECT_EQ(load(bmp(topDown)),
        (std::vector<uint32_t>{0x030201, 0x060504, 0x090807, 0x0C0B0A, 0x0F0E0D, 0x121110}));

    Recipe mono;
    mono.width = 10;
    mono.height = 1;
    mono.bits = 1;
    mono.palette = {0x000000, 0xFFFFFF};
    // Bits are read from the highest down: 0xA5 is 10100101, and 0x80 supplies the last two
    // pixels, 1 and 0. The zeros pad the row to 4 bytes.
    mono.pixels = {0xA5, 0x80, 0, 0};
    EXPECT_EQ(load(bmp(mono)),
        (std::vector<uint32_t>{0xFFFFFF, 0, 0xFFFFFF, 0, 0, 0xFFFFFF, 0, 0xFFFFFF, 0xFFFFFF, 0}));
}

TEST_F(BmpCrafted, HeadersThatLie)
{
    Recipe good;
    good.width = 2;
    good.height = 2;
    good.palette = kPalette;
    good.colorsUsed = 4;
    good.pixels = {0, 1, 0, 0, 2, 3, 0, 0};
    // The unchanged file must load, or the refusals below would prove nothing about the single
    // change each one makes.
    ASSERT_FALSE(load(bmp(good)).empty());

    struct Lie {
        const char* what;
        Recipe recipe;
    };
    std::vector<Lie> lies;
    auto lie = [&](const char* what, auto change) {
        Recipe s = good;
        change(s);
        lies.push_back({what, s});
    };
    lie("pixel offset past the end", [](Recipe& s) { s.statedOffset = 5000; });
    lie("pixel offset inside the header", [](Recipe& s) { s.statedOffset = 20; });
    // 200 entries take 800 bytes from offset 54, while the pixels start at 70.
    lie("palette running into the pixels", [](Recipe& s) { s.colorsUsed = 200; });
    // At 4 bytes an entry this is 2^32 bytes, which wraps to 0 in 32-bit arithmetic and would then
    // seem to fit.
    lie("palette past the end", [](Recipe& s) { s.colorsUsed = 0x40000000; });
    lie("file size beyond the file", [](Recipe& s) { s.fileSize = 1u << 30; });
    lie("negative width", [](Recipe& s) { s.width = -2; });
    lie("no height", [](Recipe& s) { s.height = 0; });
    lie("huge width", [](Recipe& s) { s.width = 1 << 30; });
    lie("huge height", [](Recipe& s) { s.height = 1 << 30; });
    // INT32_MIN has no positive counterpart in 32 bits, so it cannot simply be negated as other
    // top-down heights can.
    lie("most negative height", [](Recipe& s) { s.height = INT32_MIN; });
    // 16384 squared is 2^28 pixels, or 1 GiB at 4 bytes each.
    lie("too many pixels", [](Recipe& s) { s.width = s.height = 16384; });
    lie("no bit depth", [](Recipe& s) { s.bits = 0; });
    lie("3 bits", [](Recipe& s) { s.bits = 3; });
    lie("RLE8 on 4 bits", [](Recipe& s) { s.bits = 4, s.compression = 1; });
    lie("unknown compression", [](Recipe& s) { s.compression = 9; });
    lie("bit fields on 24 bits", [](Recipe& s) { s.bits = 24, s.compression = 3; });
    for (const Lie& l : lies)
        EXPECT_TRUE(load(bmp(l.recipe)).empty()) << l.what;

    Bytes cut = bmp(good);
    // The whole file is 78 bytes. The cuts leave nothing, the signature, the file header alone,
    // part of the info header, one byte less than both headers, and part of the palette.
    for (size_t size : {size_t(0), size_t(2), size_t(14), size_t(30), size_t(53), size_t(60)}) {
        Bytes part(cut.begin(), cut.begin() + ptrdiff_t(size));
        EXPECT_TRUE(load(part).empty()) << size << " bytes";
    }
}

TEST_F(BmpCrafted, BitFieldMasks)
{
    Recipe s;
    s.width = 2;
    s.height = 1;
    s.bits = 16;
    s.compression = 3;
    // The three masks take 12 bytes after the 54 of the headers. bmp() fills that gap with zeros,
    // and withMasks overwrites them in place.
    s.offset = 66;
    auto withMasks = [&](uint32_t r, uint32_t g, uint32_t b) {
        Bytes file = bmp(s);
        Bytes masks;
        put32(masks, r);
        put32(masks, g);
        put32(masks, b);
        std::copy(masks.begin(), masks.end(), file.begin() + 54);
        return file;
    };
    // 5-6-5: white and pure green.
    s.pixels = {0xFF, 0xFF, 0xE0, 0x07};
    EXPECT_EQ(load(withMasks(0xF800, 0x07E0, 0x001F)), (std::vector<uint32_t>{0xFFFFFF, 0x00FF00}));
    // Masks that are empty, broken, overlapping or wider than the pixel are refused.
    EXPECT_TRUE(load(withMasks(0xF800, 0x07E0, 0)).empty());
    // 0xF400 has a hole at bit 11, so the red field is not contiguous.
    EXPECT_TRUE(load(withMasks(0xF000 | 0x0400, 0x03E0, 0x001F)).empty());
    // 0x0FE0 shares bit 11 with the red mask 0xF800.
    EXPECT_TRUE(load(withMasks(0xF800, 0x0FE0, 0x001F)).empty());
    // 0xF0000 covers bits 16 to 19, outside a 16-bit pixel.
    EXPECT_TRUE(load(withMasks(0xF0000, 0x07E0, 0x001F)).empty());
}

TEST_F(BmpCrafted, LoadImageArguments)
{
    Recipe s;
    s.bits = 24;
    // A row of two 24-bit pixels is 6 bytes padded to 8, so two rows need 16.
    s.pixels.assign(16, 0x40);
    testsupport::writeFile("ok.bmp", bmp(s));
    const UINT flags = LR_LOADFROMFILE | LR_CREATEDIBSECTION;
    HANDLE h = LoadImageA(nullptr, "ok.bmp", IMAGE_BITMAP, 0, 0, flags);
    ASSERT_NE(h, nullptr);
    DeleteObject(h);
    EXPECT_EQ(LoadImageA(nullptr, "ok.bmp", 1, 0, 0, flags), nullptr);
    EXPECT_EQ(LoadImageA(nullptr, "ok.bmp", IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION), nullptr);
    EXPECT_EQ(LoadImageA(nullptr, nullptr, IMAGE_BITMAP, 0, 0, flags), nullptr);
    EXPECT_EQ(LoadImageA(nullptr, "missing.bmp", IMAGE_BITMAP, 0, 0, flags), nullptr);
    EXPECT_EQ(LoadImageA(nullptr, ".", IMAGE_BITMAP, 0, 0, flags), nullptr);
    testsupport::writeFile("empty.bmp", {});
    EXPECT_EQ(LoadImageA(nullptr, "empty.bmp", IMAGE_BITMAP, 0, 0, flags), nullptr);
    // The same file loaded above with these arguments, so the null here comes from the injected
    // failure.
    platform::testing::failNext("LoadImageA", E_FAIL, 1);
    EXPECT_EQ(LoadImageA(nullptr, "ok.bmp", IMAGE_BITMAP, 0, 0, flags), nullptr);
}

}  // namespace
