// The mouse pointer on a console: the built-in image (its zlib stream read by Python's zlib and
// by the library's filters), drawn with its hot spot at the position, a caller's image copied,
// nothing drawn on a windowed screen, and the image given back at shutdown.
#include "ConsoleFixture.h"

#include "TestSupport.h"
#include "console/PointerImage.h"
#include "torvik/Bitmaps.h"
#include "torvik/Diagnostics.h"
#include "torvik/Filters.h"
#include "torvik/Input.h"

#include <cstdint>
#include <filesystem>
#include <iterator>

namespace input = platform::testing::input;

namespace {

// The expected picture, 19 rows of 11 characters, serves both the stream test and the drawing
// test. Their header and bounds are written as plain numbers, so a change of size must be made
// there too. X marks the pixels that are not drawn.
const char* const rows[] = {
    ".XXXXXXXXXX",
    "W.XXXXXXXXX",
    "WG.XXXXXXXX",
    "WGG.XXXXXXX",
    "W#GG.XXXXXX",
    "W#GGG.XXXXX",
    "W##GGG.XXXX",
    "W##GGGG.XXX",
    "W###GGGG.XX",
    "W###GGGGG.X",
    "W##G.......",
    "W#G.#G.XXXX",
    "WG.XW#G.XXX",
    "W.XXW#G.XXX",
    ".XXXXW#G.XX",
    "XXXXXW#G.XX",
    "XXXXXXW#G.X",
    "XXXXXXWGG.X",
    "XXXXXXX...X",
};

// X falls to the default colour, which the raw image stores like any other pixel although drawing
// leaves it out.
void colourOf(char c, int& r, int& g, int& b)
{
    switch (c) {
    case '.':
        r = 0, g = 0, b = 0;
        break;
    case 'W':
        r = 120, g = 124, b = 120;
        break;
    case 'G':
        r = 184, g = 188, b = 184;
        break;
    case '#':
        r = 248, g = 252, b = 248;
        break;
    default:
        r = 0, g = 0, b = 248;
        break;
    }
}

// The raw image the table describes.
std::string rawImage()
{
    // The header is three 32-bit numbers, lowest byte first, so 19 becomes 13 00 00 00 in hex.
    // Three bytes per pixel follow, top row first and without padding between rows: 12 + 11 * 19 *
    // 3 = 639 bytes in all.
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

// Copies the rows out between lock and unlock, so the result can be examined after the surface is
// unlocked. Pixel (x, y) ends up at index y * width + x.
std::vector<unsigned short> pixels(Drawable* d)
{
    std::vector<unsigned short> out;
    EXPECT_EQ(d->lock(0, 0), 0);
    for (int y = 0; y < d->getHeight(); ++y)
        out.insert(out.end(), d->getRow(y), d->getRow(y) + d->getWidth());
    d->unlock();
    return out;
}

// Input state is shared by the whole process, so it is reset before and after each test; otherwise
// motion left by one test would shift the pointer in the next. Bitmaps made by target belong to
// the fixture, and tests must not release them.
class PointerTest : public consoletest::ConsoleFixture {
protected:
    void SetUp() override
    {
        ConsoleFixture::SetUp();
        input::reset();
    }
    void TearDown() override
    {
        // Released ahead of the base teardown, because the bitmaps were made in the format of the
        // display that ConsoleFixture looks after.
        for (Drawable* d : made)
            d->release();
        made.clear();
        ConsoleFixture::TearDown();
        input::reset();
    }

    // A bitmap of w x h in the display's format, all `fill`.
    Drawable* target(int w, int h, unsigned short fill)
    {
        Drawable* d = newBitmap(w, h, 0);
        EXPECT_NE(d, nullptr);
        made.push_back(d);
        d->clear(fill);
        return d;
    }

    std::vector<Drawable*> made;
};

}  // namespace

// Unpacks the built-in bytes with the library's InflateInput and again with Python's zlib. The
// second decoder would show a stream that the library alone accepts.
TEST(BuiltInPointer, IsTheTableAsAZlibStream)
{
    // The size is passed explicitly because compressed data may contain zero bytes, at which a
    // plain C string would end.
    std::string stored(reinterpret_cast<const char*>(builtInPointer), size_t(builtInPointerSize));
    MemoryInput memory(stored.data(), int(stored.size()));
    InflateInput inflated(&memory);
    // The extra parentheses around the first argument keep this from being parsed as a function
    // declaration.
    std::string read((std::istreambuf_iterator<char>(inflated)), std::istreambuf_iterator<char>());
    EXPECT_EQ(read, rawImage());

    // The comparison above has already run by now, so a machine without Python skips just the
    // second half.
    if (!testsupport::haveProgram("python3"))
        GTEST_SKIP() << "python3 not installed";
    testsupport::writeFile("pointer.z", std::vector<uint8_t>(stored.begin(), stored.end()));
    std::string out;
    ASSERT_EQ(testsupport::run("python3 -c \"import zlib,sys; "
                               "sys.stdout.write(zlib.decompress(open('pointer.z','rb').read()).hex())\"",
                  &out),
        0);
    std::string hex;
    // The unsigned type keeps c >> 4 within 0 to 15 for bytes above 127; 248 gives "f8". Python
    // prints hex for the same reason that this builds it: the bytes then pass through text output
    // unchanged.
    for (unsigned char c : rawImage()) {
        const char* digits = "0123456789abcdef";
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    EXPECT_EQ(out, hex);
}

TEST_F(PointerTest, DefaultPointerIsDrawnWithItsHotSpotAtThePosition)
{
    Console* console = open(640, 480, 1);
    ASSERT_NE(console, nullptr);
    Mouse* mouse = console->getMouse();
    const unsigned short background = getColor(16, 48, 80);
    Drawable* screen = target(40, 40, background);
    // The mouse starts at (100, 100), and 100 - 80 = 20, 100 - 85 = 15.
    input::moveMouse(-80, -85);  // to (20, 15)
    ASSERT_EQ(mouse->update(0, 0, 39, 39), 0);
    mouse->drawPointer(screen);
    std::vector<unsigned short> got = pixels(screen);
    // The hot spot (1, 1) of the image lies on the position.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            // The hot spot (1, 1) puts the image's top left corner at (19, 14). All 1600 pixels
            // are compared, so a stray pixel outside the image fails as well. The bounds are
            // tested before rows is indexed.
            int col = x - 19, row = y - 14;
            unsigned short expected = background;
            if (row >= 0 && row < 19 && col >= 0 && col < 11 && rows[row][col] != 'X') {
                int r, g, b;
                colourOf(rows[row][col], r, g, b);
                expected = getColor(r, g, b);
            }
            ASSERT_EQ(got[size_t(y * 40 + x)], expected) << x << "," << y;
        }
}

TEST_F(PointerTest, CallersImageIsCopiedWithItsKeyAndHotSpot)
{
    Console* console = open(640, 480, 1);
    ASSERT_NE(console, nullptr);
    Mouse* mouse = console->getMouse();
    const unsigned short body = getColor(0, 255, 0), key = getColor(255, 0, 255), later = getColor(255, 0, 0);
    Drawable* image = target(4, 4, body);
    image->lock(0, 0);
    image->getRow(0)[0] = key;
    image->unlock();
    image->setColorKey(key);
    // The result equals the x of the hot spot passed in, 2 for (2, 3); the call with no image
    // further down gives 7 in the same way.
    EXPECT_EQ(mouse->setPointerImage(image, 2, 3), 2);
    // Changing the caller's image afterwards leaves the pointer as it was.
    image->lock(0, 0);
    // Image pixel (1, 1) is the one checked later at (4, 3), so a pointer that merely referred to
    // this bitmap would show the new colour there.
    image->getRow(1)[1] = later;
    image->unlock();

    Drawable* screen = target(10, 10, 0);
    mouse->drawPointer(screen);  // at (100, 100): outside
    for (unsigned short p : pixels(screen))
        ASSERT_EQ(p, 0);
    input::moveMouse(-95, -95);  // (5, 5)
    ASSERT_EQ(mouse->update(0, 0, 9, 9), 0);
    mouse->drawPointer(screen);
    std::vector<unsigned short> got = pixels(screen);
    // Position (5, 5) less the hot spot (2, 3) puts the image's corner at (3, 2), so it covers x 3
    // to 6 and y 2 to 5. Screen pixel (7, 6), checked last, lies just past its far corner.
    EXPECT_EQ(got[2 * 10 + 3], 0);  // the keyed pixel, image (0, 0), left out
    EXPECT_EQ(got[2 * 10 + 4], body);  // image (1, 0) at (4, 2)
    EXPECT_EQ(got[3 * 10 + 4], body);  // image (1, 1) kept its first colour
    EXPECT_EQ(got[5 * 10 + 6], body);  // image (3, 3)
    EXPECT_EQ(got[6 * 10 + 7], 0);

    // No image: the built-in pointer comes back at the next draw, hot spot (1, 1).
    EXPECT_EQ(mouse->setPointerImage(nullptr, 7, 7), 7);
    // A fresh bitmap filled with a colour other than black, so that the black corner of the
    // built-in image stands out. The mouse is still at (5, 5), which puts that corner at (4, 4);
    // the hot spot (7, 7) passed with the null image has no effect.
    screen = target(30, 30, body);
    mouse->drawPointer(screen);
    EXPECT_EQ(pixels(screen)[size_t(4 * 30 + 4)], getColor(0, 0, 0));
}

TEST_F(PointerTest, WindowedScreenDrawsNoPointer)
{
    Console* console = open(640, 480, 0);
    ASSERT_NE(console, nullptr);
    // Puts the pointer inside the 20 x 20 bitmap, so an unchanged bitmap cannot be explained by a
    // position outside it.
    EXPECT_EQ(setWindowsPointerPosition(5, 5), 0);
    Drawable* screen = target(20, 20, getColor(16, 48, 80));
    console->getMouse()->drawPointer(screen);
    for (unsigned short p : pixels(screen))
        ASSERT_EQ(p, getColor(16, 48, 80));
}

TEST_F(PointerTest, ShutdownGivesThePointerImageBack)
{
    // Switched on before the console opens, so that the interfaces created from then on are
    // followed.
    enableDiagnostics();
    Console* console = open(640, 480, 1);
    ASSERT_NE(console, nullptr);
    // The built-in image is made when it is first drawn. Without this call there would be no
    // pointer image to give back.
    console->getMouse()->drawPointerOnScreen();
    DestroyConsole(console);
    EXPECT_TRUE(logged(" Info: Diagnostics complete.  All interfaces were released!"));
    // A name starting with DIAG fails the test; rfind with position 0 looks at the start of the
    // name alone.
    for (const auto& entry : std::filesystem::directory_iterator("."))
        EXPECT_EQ(entry.path().filename().string().rfind("DIAG", 0), std::string::npos) << entry.path();
}
