// Image files through drawables: writeImage as BMP and raw, the raw and BMP stream readers with
// their result codes, loadPixels and readPixels in each row order, and loadBMP. Files cross to
// and from ImageMagick and Python's standard library.
#include "BitmapFixture.h"

#include "TestSupport.h"
#include "torvik/Report.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace bitmaptest {
namespace {

using ImageFileTest = BitmapFixture;
using testsupport::run;

// Each char goes through uint8_t first, because a signed char of 0x80 or more would otherwise
// spread its sign over the higher bytes. The caller must make sure that at + 3 lies inside the
// string.
uint32_t le32(const std::string& s, size_t at)
{
    return uint32_t(uint8_t(s[at])) | (uint32_t(uint8_t(s[at + 1])) << 8)
        | (uint32_t(uint8_t(s[at + 2])) << 16) | (uint32_t(uint8_t(s[at + 3])) << 24);
}
uint16_t le16(const std::string& s, size_t at)
{
    return uint16_t(uint8_t(s[at]) | (uint8_t(s[at + 1]) << 8));
}

// Row by row from the top, the same order as colorsOf, so that the two vectors can be compared
// directly.
std::vector<unsigned long> patternOf(int w, int h)
{
    std::vector<unsigned long> rgb;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            rgb.push_back(BitmapFixture::patternColor(x, y));
    return rgb;
}

// The drawable's pixels as 0x00RRGGBB.
std::vector<unsigned long> colorsOf(Drawable* d)
{
    std::vector<unsigned long> out;
    for (uint16_t p : BitmapFixture::pixels(d))
        out.push_back(d->splitColor(p));
    return out;
}

bool havePeer() { return testsupport::haveProgram("convert"); }

TEST_F(ImageFileTest, OneByOneBmpIs58Bytes)
{
    openConsole();
    Drawable* d = bitmap(1, 1);
    ASSERT_EQ(d->lock(0, 0), 0);
    // The three channels differ, so a swap of red and blue would show in the bytes checked below.
    d->getRow(0)[0] = d->makeColor(0xFF, 0x82, 0x08);
    ASSERT_EQ(d->unlock(), 0);
    std::ostringstream out;
    EXPECT_EQ(d->writeImage(out, 1), 0);
    const std::string s = out.str();
    // 14 bytes of file header, 40 of info header, and one row of 3 bytes padded to 4: 54 + 4 = 58.
    ASSERT_EQ(s.size(), 58u);
    EXPECT_EQ(s.substr(0, 2), "BM");
    EXPECT_EQ(le32(s, 2), 58u);
    EXPECT_EQ(le32(s, 6), 0u);
    EXPECT_EQ(le32(s, 10), 54u);
    EXPECT_EQ(le32(s, 14), 40u);
    EXPECT_EQ(le32(s, 18), 1u);
    EXPECT_EQ(le32(s, 22), 1u);
    EXPECT_EQ(le16(s, 26), 1u);
    EXPECT_EQ(le16(s, 28), 24u);
    EXPECT_EQ(le32(s, 30), 0u);
    // The image size counts the padding byte, so it is 4 and not 3.
    EXPECT_EQ(le32(s, 34), 4u);
    EXPECT_EQ(le32(s, 38), 4720u);
    EXPECT_EQ(le32(s, 42), 4720u);
    EXPECT_EQ(le32(s, 46), 0u);
    EXPECT_EQ(le32(s, 50), 0u);
    // Blue, green, red as splitColor gives them back, then one byte of padding.
    const unsigned long c = d->splitColor(d->makeColor(0xFF, 0x82, 0x08));
    EXPECT_EQ(uint8_t(s[54]), c & 0xFF);
    EXPECT_EQ(uint8_t(s[55]), (c >> 8) & 0xFF);
    EXPECT_EQ(uint8_t(s[56]), (c >> 16) & 0xFF);
    EXPECT_EQ(s[57], 0);
}

TEST_F(ImageFileTest, BmpRowsArePaddedToFourBytes)
{
    openConsole();
    struct Case {
        int width;
        size_t row;
    };
    // A row is width * 3 rounded up to a multiple of 4: 5 pixels take 15 bytes and are stored in
    // 16, 127 take 381 and are stored in 384, while 4 take exactly 12 and get no padding.
    for (Case c : {Case{1, 4}, Case{2, 8}, Case{3, 12}, Case{4, 12}, Case{5, 16}, Case{127, 384}}) {
        Drawable* d = bitmap(c.width, 3);
        paintPattern(d);
        std::ostringstream out;
        ASSERT_EQ(d->writeImage(out, 1), 0);
        const std::string s = out.str();
        ASSERT_EQ(s.size(), 54 + 3 * c.row) << c.width;
        EXPECT_EQ(le32(s, 2), 54 + 3 * c.row);
        EXPECT_EQ(le32(s, 34), 3 * c.row);
        // Row y starts at 54 + y * c.row; the inner loop runs from the end of its pixels to the
        // end of the row, and not at all for width 4.
        for (size_t y = 0; y < 3; ++y)
            for (size_t pad = size_t(c.width) * 3; pad < c.row; ++pad)
                EXPECT_EQ(s[54 + y * c.row + pad], 0) << c.width;
        // The first stored row is the bottom one.
        const unsigned long bottomLeft = patternColor(0, 2);
        EXPECT_EQ(uint8_t(s[54]), bottomLeft & 0xFF);
        EXPECT_EQ(uint8_t(s[56]), (bottomLeft >> 16) & 0xFF);
    }
}

TEST_F(ImageFileTest, RawRoundTrip)
{
    openConsole();
    Drawable* d = bitmap(2, 2);
    paintPattern(d);
    std::ostringstream out;
    ASSERT_EQ(d->writeImage(out, 0), 0);
    const std::string s = out.str();
    // A 12-byte header and 4 pixels of 3 bytes. Rows of 6 bytes would show any padding, which the
    // raw form does not have.
    ASSERT_EQ(s.size(), 24u);
    // This equality also fixes the order: rows from the top, red first.
    EXPECT_EQ(s, rawImage(2, 2, patternOf(2, 2)));

    std::istringstream in(s);
    Drawable* back = keep(newBitmap(in, 0));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getLastResult(), 0);
    EXPECT_EQ(back->getWidth(), 2);
    EXPECT_EQ(pixels(back), pixels(d));
}

// A stream that fails (a full device, or one already failed) is an error, not a saved image.
TEST_F(ImageFileTest, WritingToAFailedStreamIsAnError)
{
    openConsole();
    Drawable* d = bitmap(16, 16);
    paintPattern(d);
    // Both formats must notice the failure, the raw one (0) and BMP (1).
    for (int asBMP : {0, 1}) {
        SCOPED_TRACE(asBMP);
        if (std::filesystem::exists("/dev/full")) {
            // Writes to this device fail for want of space. The image takes less than 1 KB, so a
            // file stream may hold it all in its buffer and meet the error only when that buffer
            // is flushed.
            std::ofstream full("/dev/full", std::ios::binary);
            ASSERT_TRUE(full.is_open());
            EXPECT_EQ(d->writeImage(full, asBMP), TORVIK_STREAM_ENDED);
            EXPECT_EQ(d->getLastResult(), TORVIK_STREAM_ENDED);
        }
        std::ostringstream failed;
        // Here the stream is bad before the first byte, so nothing can be written at all.
        failed.setstate(std::ios::badbit);
        EXPECT_EQ(d->writeImage(failed, asBMP), TORVIK_STREAM_ENDED);
        // writeImage locks the drawable to read it, and the failure path has to undo that lock as
        // the normal one does.
        EXPECT_EQ(d->lock(0, 0), 0) << "the surface must be left unlocked";
        EXPECT_EQ(d->unlock(), 0);
    }
}

TEST_F(ImageFileTest, BmpRoundTripThroughTheStreamReader)
{
    openConsole();
    // These widths need every possible amount of padding: 1 byte for widths 1, 5 and 33, then 2
    // bytes for width 2, 3 for width 3 and none for width 4.
    for (int w : {1, 2, 3, 4, 5, 33}) {
        Drawable* d = bitmap(w, 4, 1);
        paintPattern(d);
        std::stringstream file;
        ASSERT_EQ(d->writeImage(file, 1), 0);
        // The flags belong to the new bitmap and are not stored in the file: the 1 passed here is
        // what puts it in system memory.
        Drawable* back = keep(newBitmap(file, 1));
        ASSERT_NE(back, nullptr) << w;
        EXPECT_EQ(back->getLastResult(), 0);
        EXPECT_EQ(back->isInSystemMemory(), 1);
        EXPECT_EQ(pixels(back), pixels(d)) << w;
    }
}

TEST_F(ImageFileTest, RawWidthWithBmInItsLowBitsIsReadAsBmp)
{
    openConsole();
    // 19778 is 0x4D42, stored lowest byte first as 42 4D, the letters "BM". The reader therefore
    // takes the BMP path, finds no valid header there and returns null.
    std::istringstream in(rawImage(19778, 1, std::vector<unsigned long>(19778, 0x123456)));
    EXPECT_EQ(newBitmap(in, 1), nullptr);
}

TEST_F(ImageFileTest, RawOfAnotherDepthLeavesThePixels)
{
    openConsole();
    Drawable* fresh = bitmap(3, 2);
    std::istringstream in(rawImage(3, 2, std::vector<unsigned long>(6, 0xFFFFFF), 32));
    // This overload is given the width and height, so the stream must stand just after them, at
    // the depth field.
    in.seekg(8);
    Drawable* d = keep(newBitmap(in, 3, 2, 0));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->getLastResult(), TORVIK_NOT_24_BIT);
    // An untouched bitmap of the same size shows what the pixels must still be.
    EXPECT_EQ(pixels(d), pixels(fresh));
    // Nothing after the depth was read.
    EXPECT_EQ(in.tellg(), std::streampos(12));
}

TEST_F(ImageFileTest, RawThatEndsEarlyKeepsWhatArrived)
{
    openConsole();
    const auto rgb = patternOf(4, 3);
    const std::string whole = rawImage(4, 3, rgb);
    Drawable* fresh = bitmap(4, 3);
    const std::vector<uint16_t> before = pixels(fresh);
    // Five whole pixels and one byte of the sixth.
    std::istringstream in(whole.substr(0, 12 + 5 * 3 + 1));
    Drawable* d = keep(newBitmap(in, 0));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->getLastResult(), TORVIK_STREAM_ENDED);
    EXPECT_EQ(d->isLocked(), 0);
    const std::vector<uint16_t> got = pixels(d);
    // With rows of 4, the first five pixels are all of row 0 and the first of row 1. The sixth has
    // only its red byte, so it must keep the value a fresh bitmap has.
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i], i < 5 ? d->makeColor(rgb[i]) : before[i]) << i;

    // Ten bytes hold the width and height but only half of the depth. The size is known, so a
    // bitmap is made and carries the error.
    std::istringstream noDepth(whole.substr(0, 10));
    Drawable* e = keep(newBitmap(noDepth, 0));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->getLastResult(), TORVIK_STREAM_ENDED);

    // A size the platform refuses: the bitmap comes without surface and with the refusal.
    std::istringstream huge(rawImage(100000, 2, {}, 32));
    // The header also names a depth of 32 and no pixels follow, yet the surface's refusal is the
    // result reported.
    Drawable* f = keep(newBitmap(huge, 1));
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->getSurface(), nullptr);
    EXPECT_EQ(f->getLastResult(), DDERR_TOOBIGWIDTH);

    // Four bytes are too few for either kind of header, so there is no size to make a bitmap from,
    // and null is returned.
    std::istringstream nothing("BM12");
    EXPECT_EQ(newBitmap(nothing, 0), nullptr);
}

// A 24-bit BMP file's bytes, with one header field (by offset) replaced.
std::string bmpFile(Drawable* d, size_t at = 0, uint32_t value = 0, int bytes = 0)
{
    std::ostringstream out;
    EXPECT_EQ(d->writeImage(out, 1), 0);
    std::string s = out.str();
    // The value is written lowest byte first over the field; with the default of 0 bytes the file
    // stays as writeImage made it.
    for (int i = 0; i < bytes; ++i)
        s[at + size_t(i)] = char((value >> (8 * i)) & 0xFF);
    return s;
}

TEST_F(ImageFileTest, StreamReaderTakesOnlyThePlainKind)
{
    openConsole();
    Drawable* d = bitmap(3, 3);
    paintPattern(d);
    struct Change {
        const char* what;
        size_t at;
        uint32_t value;
        int bytes;
    };
    // Each entry spoils one field of a good file, so a refusal can only come from that field. The
    // palette offset 1078 is 54 + 256 * 4, where pixels begin after a full palette; uint32_t(-3)
    // is the height 3 stored as negative, which marks rows running from the top.
    const Change refused[] = {
        {"palette offset", 10, 1078, 4},
        {"header size", 14, 108, 4},
        {"planes", 26, 2, 2},
        {"bits per pixel", 28, 32, 2},
        {"compression", 30, 3, 4},
        {"top-down rows", 22, uint32_t(-3), 4},
        {"no width", 18, 0, 4},
    };
    for (const Change& c : refused) {
        std::istringstream in(bmpFile(d, c.at, c.value, c.bytes));
        EXPECT_EQ(newBitmap(in, 0), nullptr) << c.what;
    }
    // Fields the reader does not check.
    const Change taken[] = {{"file size", 2, 7, 4}, {"reserved", 6, 0xABCD, 4}, {"image size", 34, 0, 4},
        {"resolution", 38, 0, 4}, {"colours used", 46, 256, 4}};
    // Being accepted is not enough: the pixels must also come out unchanged, so the odd values
    // must not steer the reader, for instance by making it skip a palette of 256 entries.
    for (const Change& c : taken) {
        std::istringstream in(bmpFile(d, c.at, c.value, c.bytes));
        Drawable* back = keep(newBitmap(in, 0));
        ASSERT_NE(back, nullptr) << c.what;
        EXPECT_EQ(pixels(back), pixels(d)) << c.what;
    }
    // Both headers together take 54 bytes, so 40 cut the info header short.
    std::istringstream shortHeader(bmpFile(d).substr(0, 40));
    EXPECT_EQ(newBitmap(shortHeader, 0), nullptr);
}

TEST_F(ImageFileTest, BmpThatEndsEarlyKeepsTheRowsRead)
{
    openConsole();
    Drawable* d = bitmap(5, 4);
    paintPattern(d);
    // The header, the two bottom rows (16 bytes each) and part of the third.
    std::istringstream in(bmpFile(d).substr(0, 54 + 2 * 16 + 7));
    Drawable* back = keep(newBitmap(in, 0));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getLastResult(), TORVIK_STREAM_ENDED);
    // Rows are stored from the bottom, so the file holds rows 3 and 2 whole and 7 bytes of row 1:
    // two whole pixels and one byte of the third. Pixel (x, y) is element y * 5 + x.
    const std::vector<uint16_t> want = pixels(d), got = pixels(back);
    for (int x = 0; x < 5; ++x) {
        EXPECT_EQ(got[3 * 5 + x], want[3 * 5 + x]);
        EXPECT_EQ(got[2 * 5 + x], want[2 * 5 + x]) << "the bottom rows are read first";
    }
    EXPECT_EQ(got[1 * 5 + 0], want[1 * 5 + 0]) << "whole pixels of the cut row stay";
    EXPECT_EQ(got[1 * 5 + 1], want[1 * 5 + 1]);
}

TEST_F(ImageFileTest, BmpFilesOfThePeerAreRead)
{
    if (!havePeer())
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    openConsole();
    for (int w : {1, 2, 3, 4, 7, 64}) {
        const std::string name = "peer" + std::to_string(w) + ".bmp";
        // BMP3 asks for the older 40-byte info header and TrueColor for 24 bits without a palette,
        // the only kind the stream reader accepts.
        ASSERT_EQ(run("convert -size " + std::to_string(w)
                      + "x5 plasma:fractal -seed 3 -type TrueColor BMP3:" + name),
            0);
        std::string rgb;
        // The rgb output has three bytes per pixel, rows from the top and no padding, so pixel i
        // of the vector below starts at byte 3 * i.
        ASSERT_EQ(run("convert " + name + " -depth 8 rgb:-", &rgb), 0);
        std::ifstream file(name, std::ios::binary);
        Drawable* d = keep(newBitmap(file, 0));
        ASSERT_NE(d, nullptr) << w;
        EXPECT_EQ(d->getLastResult(), 0);
        // The size is asserted before the loop, since `got` sets how far `rgb` is indexed.
        ASSERT_EQ(d->getWidth(), w);
        ASSERT_EQ(d->getHeight(), 5);
        const std::vector<uint16_t> got = pixels(d);
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_EQ(
                got[i], d->makeColor(uint8_t(rgb[3 * i]), uint8_t(rgb[3 * i + 1]), uint8_t(rgb[3 * i + 2])))
                << w << " at " << i;
    }
}

TEST_F(ImageFileTest, WrittenBmpIsReadByThePeerAndByPython)
{
    if (!havePeer() || !testsupport::haveProgram("python3"))
        GTEST_SKIP() << "ImageMagick or python3 is not installed";
    openConsole();
    Drawable* d = bitmap(7, 3);
    paintPattern(d);
    {
        // The inner block closes the file, so that all of it is on disk before another program
        // opens it.
        std::ofstream file("ours.bmp", std::ios::binary);
        ASSERT_EQ(d->writeImage(file, 1), 0);
    }
    std::string rgb;
    ASSERT_EQ(run("convert ours.bmp -depth 8 rgb:-", &rgb), 0);
    std::string want;
    // The expected bytes come from the 16-bit pixels as splitColor expands them.
    for (unsigned long c : colorsOf(d)) {
        want.push_back(char((c >> 16) & 0xFF));
        want.push_back(char((c >> 8) & 0xFF));
        want.push_back(char(c & 0xFF));
    }
    EXPECT_EQ(rgb, want);

    // An independent reader: the file's fields and rows by Python's struct module.
    testsupport::writeText("read.py", R"(import struct, sys
d = open('ours.bmp', 'rb').read()
sig, size, _, off = struct.unpack('<2sIIi', d[:14])
hs, w, h, planes, bpp, comp, isz = struct.unpack('<IiiHHII', d[14:38])
assert sig == b'BM' and size == len(d) and off == 54 and hs == 40 and planes == 1 and bpp == 24 and comp == 0
row = (w * 3 + 3) // 4 * 4
assert isz == row * h
out = bytearray()
for y in range(h - 1, -1, -1):
    for x in range(w):
        b, g, r = d[off + y * row + 3 * x: off + y * row + 3 * x + 3]
        out += bytes((r, g, b))
sys.stdout.buffer.write(bytes(out))
)");
    std::string python;
    // The script's own assertions check the header; if one fails, Python ends with a nonzero
    // status and this check fails too.
    ASSERT_EQ(run("python3 read.py", &python), 0);
    EXPECT_EQ(python, want);
}

TEST_F(ImageFileTest, PaletteFileIsRefusedByTheStreamButLoadedByLoadBMP)
{
    if (!havePeer())
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    openConsole();
    ASSERT_EQ(run("convert -size 20x9 plasma:fractal -seed 5 -colors 200 -type Palette BMP3:pal.bmp"), 0);
    const std::string bytes = testsupport::readText("pal.bmp");
    // Makes sure convert really wrote an 8-bit palette file; with a 24-bit one the refusal below
    // would not be tested.
    ASSERT_EQ(le16(bytes, 28), 8u);
    EXPECT_EQ(le32(bytes, 10), 1078u);
    std::istringstream in(bytes);
    EXPECT_EQ(newBitmap(in, 0), nullptr);

    Drawable* d = keep(loadBMP("pal.bmp"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->isInSystemMemory(), 1);
    EXPECT_EQ(d->getWidth(), 20);
    EXPECT_EQ(d->getHeight(), 9);
    std::string rgb;
    ASSERT_EQ(run("convert pal.bmp -depth 8 rgb:-", &rgb), 0);
    const std::vector<uint16_t> got = pixels(d);
    // loadBMP turns palette entries into colours, so the result is compared with the colours
    // convert reads and not with the file's index bytes.
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i], d->makeColor(uint8_t(rgb[3 * i]), uint8_t(rgb[3 * i + 1]), uint8_t(rgb[3 * i + 2])))
            << i;
}

TEST_F(ImageFileTest, LoadBMPOfTheSuite)
{
    if (!havePeer())
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    openConsole(320, 200);
    // Besides plain 24-bit pixels these are run-length coded, top-down, 16-bit and 32-bit
    // bit-field files, kinds that the stream reader's checks turn away.
    for (const char* name :
        {"g/rgb24.bmp", "g/pal4rle.bmp", "g/pal8topdown.bmp", "g/rgb16-565.bmp", "g/rgb32bf.bmp"}) {
        const auto path = testsupport::testData(std::string("bmp/bmpsuite/") + name);
        Drawable* d = keep(loadBMP(path.c_str()));
        ASSERT_NE(d, nullptr) << name;
        EXPECT_EQ(d->getLastResult(), 0);
        std::string rgb;
        ASSERT_EQ(run("convert '" + path.string() + "' -depth 8 rgb:-", &rgb), 0);
        const std::vector<uint16_t> got = pixels(d);
        // Catches a wrong size and also keeps the indexes into `rgb` below in range.
        ASSERT_EQ(rgb.size(), got.size() * 3) << name;
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_EQ(
                got[i], d->makeColor(uint8_t(rgb[3 * i]), uint8_t(rgb[3 * i + 1]), uint8_t(rgb[3 * i + 2])))
                << name << " at " << i;
    }
}

TEST_F(ImageFileTest, LoadBMPFailures)
{
    openConsole();
    EXPECT_EQ(loadBMP("missing.bmp"), nullptr);
    EXPECT_EQ(loadBMP(testsupport::testData("bmp/bmpsuite/b/badrle.bmp").c_str()), nullptr);
    EXPECT_EQ(loadBMP(testsupport::testData("bmp/bmpsuite/b/reallybig.bmp").c_str()), nullptr);
    const std::string good = testsupport::testData("bmp/bmpsuite/g/rgb24.bmp").string();
    // Each name is a platform call on the way from the file to the finished bitmap; a failure at
    // any of them must come back as null.
    for (const char* op :
        {"LoadImageA", "IDirectDraw4::CreateSurface", "CreateCompatibleDC", "IDirectDrawSurface4::GetDC"}) {
        platform::testing::failNext(op, DDERR_GENERIC, 2);
        EXPECT_EQ(loadBMP(good.c_str()), nullptr) << op;
        // What is left of one fault must not reach the next round, which is meant to fail in a
        // different call.
        platform::testing::clearFaults();
    }
    // The same file loads once the faults are gone, so the nulls above came from the faults and
    // not from the file.
    EXPECT_NE(keep(loadBMP(good.c_str())), nullptr);
}

TEST_F(ImageFileTest, LoadBMPNeedsAScreen)
{
    // The file is a good one and no console was opened, so the missing screen is the only reason
    // to refuse.
    EXPECT_EQ(loadBMP(testsupport::testData("bmp/bmpsuite/g/rgb24.bmp").c_str()), nullptr);
}

TEST_F(ImageFileTest, LoadBMPSaysWhyAtLevelTwo)
{
    std::filesystem::create_directory("folder.bmp");
    testsupport::writeText("text.bmp", "this is no picture");
    const std::string badrle = testsupport::testData("bmp/bmpsuite/b/badrle.bmp").string();
    const std::string good = testsupport::testData("bmp/bmpsuite/g/rgb24.bmp").string();
    struct Case {
        std::string path;
        const char* reason;
        // Whether the case needs an open console; the last one has a good file and must fail for
        // lack of a screen.
        bool console;
    } cases[] = {
        {"missing.bmp", "the file cannot be opened (No such file or directory)", true},
        {"folder.bmp", "the file cannot be opened (it is a folder)", true},
        {"text.bmp", "it is not a BMP file", true},
        {badrle, "its BMP headers or pixels are damaged or of a kind that is not read", true},
        {good, "there is no screen to make the bitmap for", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The console is opened or closed only when its state does not fit the case, so it stays
        // open from the first case until the last one destroys it.
        if (c.console && !getConsole())
            openConsole();
        if (!c.console && getConsole())
            DestroyConsole(getConsole());
        setDebugLevel(1);
        EXPECT_EQ(loadBMP(c.path.c_str()), nullptr);
        EXPECT_EQ(testsupport::readText("torvik.log").find("loadBMP"), std::string::npos)
            << "nothing at level 1";
        // The log is deleted between the two levels, so the text compared below comes from the
        // second call alone.
        std::remove("torvik.log");
        setDebugLevel(2);
        EXPECT_EQ(loadBMP(c.path.c_str()), nullptr);
        std::string log = testsupport::readText("torvik.log");
        // The log's first line is skipped and the whole remainder compared, so exactly one warning
        // may follow it. Its leading 0 is the code used when no platform result is behind the
        // failure.
        EXPECT_EQ(
            log.substr(log.find('\n') + 1), "0 Warning: loadBMP \"" + c.path + "\": " + c.reason + "\n");
        std::remove("torvik.log");
    }
    // A surface the platform refuses: its result is the line's code.
    openConsole();
    setDebugLevel(2);
    // The last case of the loop closed the console, hence the new one above; without it the
    // missing screen would be reported and this fault never reached.
    platform::testing::failNext("IDirectDraw4::CreateSurface", DDERR_OUTOFVIDEOMEMORY, 2);
    EXPECT_EQ(loadBMP(good.c_str()), nullptr);
    EXPECT_NE(testsupport::readText("torvik.log")
                  .find(std::to_string(DDERR_OUTOFVIDEOMEMORY) + " Warning: loadBMP \"" + good
                      + "\": the bitmap's surface could not be made\n"),
        std::string::npos);
}

// loadPixels and readPixels: row order, byte order and padding.
struct PixelCase {
    // Nonzero when the data begins with the top row. It also decides the byte order pixelData
    // writes: red first if set, blue first if not.
    int topDown;
    // Nonzero when each row is filled up to a multiple of 4 bytes.
    int padded;
};

std::string pixelData(int w, int h, PixelCase c)
{
    std::string s;
    // Five pixels take 15 bytes, so 4 - 3 = 1 is added; four take 12, and the outer % 4 turns 4 -
    // 0 into 0 instead of a needless 4.
    const size_t pad = c.padded ? (4 - (size_t(w) * 3) % 4) % 4 : 0;
    for (int i = 0; i < h; ++i) {
        // `i` counts rows as stored and `y` as seen: bottom-up data of height 3 holds rows 2, 1,
        // 0.
        const int y = c.topDown ? i : h - 1 - i;
        for (int x = 0; x < w; ++x) {
            const unsigned long rgb = BitmapFixture::patternColor(x, y);
            const unsigned char r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
            // Bottom-up data without the top-down flag is a device-independent bitmap's: blue first.
            s.append(
                c.topDown ? std::string{char(r), char(g), char(b)} : std::string{char(b), char(g), char(r)});
        }
        // The filler is not zero, so a reader that took padding for pixels would show wrong
        // colours.
        s.append(pad, '\x55');
    }
    return s;
}

TEST_F(ImageFileTest, LoadPixelsInEachOrder)
{
    openConsole();
    // All four combinations must end in the same picture, since pixelData stores the same pattern
    // each time and only its layout changes. A row of 5 pixels is 15 bytes, so padding makes a
    // real difference.
    for (PixelCase c : {PixelCase{1, 0}, PixelCase{1, 1}, PixelCase{0, 0}, PixelCase{0, 1}}) {
        Drawable* d = bitmap(5, 3);
        const std::string data = pixelData(5, 3, c);
        EXPECT_EQ(d->loadPixels(reinterpret_cast<const unsigned char*>(data.data()), int(data.size()),
                      c.topDown, c.padded),
            0);
        EXPECT_EQ(colorsOf(d), patternOf(5, 3)) << c.topDown << c.padded;
        EXPECT_EQ(d->isLocked(), 0);
    }
}

TEST_F(ImageFileTest, LoadPixelsReadsNoFurtherThanTheData)
{
    openConsole();
    Drawable* d = bitmap(4, 3);
    const std::vector<uint16_t> before = pixels(d);
    const std::string data = pixelData(4, 3, {1, 0});
    // One whole row and a part of the next: only the whole row is taken.
    EXPECT_EQ(d->loadPixels(reinterpret_cast<const unsigned char*>(data.data()), 12 + 5, 1, 0),
        TORVIK_STREAM_ENDED);
    // The result is returned and also kept, so a caller can ask for it later.
    EXPECT_EQ(d->getLastResult(), TORVIK_STREAM_ENDED);
    const std::vector<unsigned long> got = colorsOf(d);
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(got[size_t(x)], patternColor(x, 0));
    // Element 4 is the first pixel of row 1. All three of its bytes were in the 17 given, yet it
    // stays as it was, because loadPixels takes whole rows only.
    EXPECT_EQ(pixels(d)[4], before[4]);
    // A null pointer is answered like data that ends too soon, whatever length comes with it.
    EXPECT_EQ(d->loadPixels(nullptr, 100, 1, 0), TORVIK_STREAM_ENDED);
    EXPECT_EQ(d->isLocked(), 0);
}

TEST_F(ImageFileTest, ReadPixelsInEachOrder)
{
    openConsole();
    for (PixelCase c : {PixelCase{1, 0}, PixelCase{1, 1}, PixelCase{0, 0}, PixelCase{0, 1}}) {
        Drawable* d = bitmap(5, 3);
        // The stream's bytes are red, green, blue in both row orders.
        std::string data = pixelData(5, 3, {1, c.padded});
        if (!c.topDown) {
            // `row` includes the padding, so moving whole pieces turns the top-down data into
            // bottom-up while the bytes in each pixel stay red first.
            const size_t row = data.size() / 3;
            data = data.substr(2 * row, row) + data.substr(row, row) + data.substr(0, row);
        }
        // The word after the data shows that readPixels consumes exactly its own bytes, the
        // padding of the last row included; one byte too many or too few would change what is read
        // next.
        std::istringstream in(data + "tail");
        EXPECT_EQ(d->readPixels(in, c.topDown, c.padded), 0);
        EXPECT_EQ(colorsOf(d), patternOf(5, 3)) << c.topDown << c.padded;
        std::string rest;
        in >> rest;
        EXPECT_EQ(rest, "tail");
    }
}

TEST_F(ImageFileTest, ReadPixelsFromAShortStream)
{
    openConsole();
    Drawable* d = bitmap(4, 3);
    const std::vector<uint16_t> before = pixels(d);
    // One row of 12 bytes and 7 of the next: two whole pixels and one byte of a third.
    std::istringstream in(pixelData(4, 3, {1, 0}).substr(0, 12 + 7));
    EXPECT_EQ(d->readPixels(in, 1, 0), TORVIK_STREAM_ENDED);
    EXPECT_EQ(d->getLastResult(), TORVIK_STREAM_ENDED);
    EXPECT_EQ(d->isLocked(), 0);
    const std::vector<unsigned long> got = colorsOf(d);
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(got[size_t(x)], patternColor(x, 0));
    EXPECT_EQ(got[4], patternColor(0, 1)) << "the whole pixels of the cut row";
    EXPECT_EQ(got[5], patternColor(1, 1));
    // Element 6 is the pixel whose red byte alone arrived. Unlike loadPixels, readPixels keeps the
    // whole pixels of a cut row, but not a partial one.
    EXPECT_EQ(pixels(d)[6], before[6]);
}

TEST_F(ImageFileTest, LockedDrawableRefusesTheImageOperations)
{
    openConsole();
    Drawable* d = bitmap(2, 2);
    ASSERT_EQ(d->lock(0, 0), 0);
    std::ostringstream out;
    // 2 x 2 pixels need 12 bytes, and both sources hold that many, so only the lock can be the
    // reason for refusing.
    std::istringstream in(std::string(12, 'x'));
    const unsigned char data[12] = {};
    EXPECT_EQ(d->writeImage(out, 1), TORVIK_LOCKED);
    EXPECT_EQ(d->readPixels(in, 1, 0), TORVIK_LOCKED);
    EXPECT_EQ(d->loadPixels(data, 12, 1, 0), TORVIK_LOCKED);
    // The refusal comes before any output: not even a header may reach the stream.
    EXPECT_TRUE(out.str().empty());
    // The test's own lock has survived the three refused calls and can still be given back.
    EXPECT_EQ(d->unlock(), 0);
}

TEST_F(ImageFileTest, ScreenWritesItselfToo)
{
    // A small screen keeps the picture small; as a Drawable it goes through the same helpers as a
    // bitmap.
    openConsole(64, 32);
    Screen* screen = console->getScreen();
    paintPattern(screen);
    std::stringstream file;
    ASSERT_EQ(screen->writeImage(file, 0), 0);
    Drawable* back = keep(newBitmap(file, 0));
    ASSERT_NE(back, nullptr);
    // Both sides are 16-bit pixels, so this also requires that the new bitmap has the screen's
    // layout.
    EXPECT_EQ(pixels(back), pixels(screen));
}

}  // namespace
}  // namespace bitmaptest
