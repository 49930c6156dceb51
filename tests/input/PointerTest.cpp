// The mouse pointer: the built-in image (its zlib stream read by Python's zlib and by the
// library's filters), drawn with its hot spot at the position, a caller's image copied, and
// nothing drawn on a windowed screen.
#include "InputFixture.h"

#include "TestSupport.h"
#include "console/MouseDevice.h"
#include "console/PointerImage.h"
#include "torvik/Filters.h"

#include <cstdint>
#include <sstream>

namespace input = platform::testing::input;

namespace {

const char* const rows[] = {
    ".XXXXXXXXXX", "W.XXXXXXXXX", "WG.XXXXXXXX", "WGG.XXXXXXX", "W#GG.XXXXXX", "W#GGG.XXXXX", "W##GGG.XXXX",
    "W##GGGG.XXX", "W###GGGG.XX", "W###GGGGG.X", "W##G.......", "W#G.#G.XXXX", "WG.XW#G.XXX", "W.XXW#G.XXX",
    ".XXXXW#G.XX", "XXXXXW#G.XX", "XXXXXXW#G.X", "XXXXXXWGG.X", "XXXXXXX...X",
};

void colourOf(char c, int& r, int& g, int& b)
{
    switch (c) {
    case '.': r = 0, g = 0, b = 0; break;
    case 'W': r = 120, g = 124, b = 120; break;
    case 'G': r = 184, g = 188, b = 184; break;
    case '#': r = 248, g = 252, b = 248; break;
    default: r = 0, g = 0, b = 248; break;
    }
}

unsigned short rgb565(int r, int g, int b) { return static_cast<unsigned short>(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3)); }

// The raw image the table describes.
std::string rawImage()
{
    std::string raw;
    for (int v : {11, 19, 24})
        for (int i = 0; i < 4; ++i)
            raw.push_back(char((v >> (8 * i)) & 0xFF));
    for (const char* row : rows)
        for (const char* c = row; *c; ++c) {
            int r, g, b;
            colourOf(*c, r, g, b);
            raw += {char(r), char(g), char(b)};
        }
    return raw;
}

}  // namespace

class PointerTest : public InputFixture {
protected:
    void TearDown() override
    {
        mouse.reset();
        InputFixture::TearDown();
    }

    MouseDevice& make(int fullScreen)
    {
        mouse = std::make_unique<MouseDevice>(&makeSystem(fullScreen), 0);
        EXPECT_EQ(mouse->initialize(), 0);
        return *mouse;
    }

    std::unique_ptr<MouseDevice> mouse;
};

TEST(BuiltInPointer, IsTheTableAsAZlibStream)
{
    std::string stored(reinterpret_cast<const char*>(builtInPointer), size_t(builtInPointerSize));
    MemoryInput memory(stored.data(), int(stored.size()));
    InflateInput inflated(&memory);
    std::string read((std::istreambuf_iterator<char>(inflated)), std::istreambuf_iterator<char>());
    EXPECT_EQ(read, rawImage());

    if (!testsupport::haveProgram("python3"))
        GTEST_SKIP() << "python3 not installed";
    testsupport::writeFile("pointer.z", std::vector<uint8_t>(stored.begin(), stored.end()));
    std::string out;
    ASSERT_EQ(testsupport::run("python3 -c \"import zlib,sys; sys.stdout.write(zlib.decompress(open('pointer.z','rb').read()).hex())\"", &out), 0);
    std::string hex;
    for (unsigned char c : rawImage()) {
        const char* digits = "0123456789abcdef";
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    EXPECT_EQ(out, hex);
}

TEST_F(PointerTest, DefaultPointerIsDrawnWithItsHotSpotAtThePosition)
{
    MouseDevice& m = make(1);
    const unsigned short background = 0x1234;
    Bitmap* target = makeTarget(40, 40, background);
    input::moveMouse(-80, -85);  // to (20, 15)
    ASSERT_EQ(m.update(0, 0, 39, 39), 0);
    m.drawPointer(target);
    std::vector<unsigned short> got = pixels(target);
    // The hot spot (1, 1) of the image lies on the position.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            int col = x - 19, row = y - 14;
            unsigned short expected = background;
            if (row >= 0 && row < 19 && col >= 0 && col < 11 && rows[row][col] != 'X') {
                int r, g, b;
                colourOf(rows[row][col], r, g, b);
                expected = rgb565(r, g, b);
            }
            ASSERT_EQ(got[size_t(y * 40 + x)], expected) << x << "," << y;
        }
}

TEST_F(PointerTest, CallersImageIsCopiedWithItsKeyAndHotSpot)
{
    MouseDevice& m = make(1);
    Bitmap* image = makeTarget(4, 4, 0x0F0F);
    image->lock(0, 0);
    image->getRow(0)[0] = 0x0001;  // the colour key: left out
    image->unlock();
    image->setColorKey(0x0001);
    EXPECT_EQ(m.setPointerImage(image, 2, 3), 2);
    // Changing the caller's image afterwards leaves the pointer as it was.
    image->lock(0, 0);
    image->getRow(1)[1] = 0x7777;
    image->unlock();

    Bitmap* target = makeTarget(10, 10, 0);
    m.drawPointer(target);  // position (100, 100) is outside: nothing to see
    for (unsigned short p : pixels(target))
        EXPECT_EQ(p, 0);
    input::moveMouse(-95, -95);  // (5, 5)
    ASSERT_EQ(m.update(0, 0, 9, 9), 0);
    m.drawPointer(target);
    std::vector<unsigned short> got = pixels(target);
    EXPECT_EQ(got[2 * 10 + 3], 0);       // the keyed pixel at the image's (0, 0)
    EXPECT_EQ(got[2 * 10 + 4], 0x0F0F);  // image (1, 0) at (4, 2)
    EXPECT_EQ(got[3 * 10 + 4], 0x0F0F);  // image (1, 1) kept its old colour
    EXPECT_EQ(got[5 * 10 + 6], 0x0F0F);
    EXPECT_EQ(got[6 * 10 + 7], 0);

    // No image: the built-in pointer comes back at the next draw.
    EXPECT_EQ(m.setPointerImage(nullptr, 7, 7), 7);
    target = makeTarget(30, 30, 0x1234);
    m.drawPointer(target);
    EXPECT_EQ(pixels(target)[size_t(4 * 30 + 4)], 0);  // the outline's black tip at (5 - 1, 5 - 1)
}

TEST_F(PointerTest, WindowedScreenDrawsNoPointer)
{
    MouseDevice& m = make(0);
    setConsoleMouse(&m);
    setWindowsPointerPosition(5, 5);
    Bitmap* target = makeTarget(20, 20, 0x1234);
    m.drawPointer(target);
    for (unsigned short p : pixels(target))
        ASSERT_EQ(p, 0x1234);
}
