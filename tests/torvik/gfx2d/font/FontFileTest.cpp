// The font file: its bytes (magic, little-endian glyph records, a 24-bit BMP of the glyph
// bitmap) checked by an independent reader, saving and reading back, and damaged files that
// must give a clear null or a font that draws safely.
#include "FontFixture.h"

#include "TestSupport.h"
#include "gfx2d/FontFile.h"
#include "torvik/Report.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace fonttest;
using testsupport::run;

namespace {

// These tests build font files byte by byte, or take them from a rendered font through bytesOf,
// and compare what the library writes, reads and draws with expected values. A file is 4 magic
// bytes, 256 records of 8 bytes, then a picture that starts at 4 + 256 * 8 = 2052. The hand-made
// files join records and rawImage, which rest on these little-endian helpers, and go through read.
// Fonts that come back must be given to keep, so that the fixture releases them.
std::string le16(int v) { return {char(v & 0xFF), char((v >> 8) & 0xFF)}; }
std::string le32(int v) { return le16(v & 0xFFFF) + le16((v >> 16) & 0xFFFF); }

// The size is passed along with the pointer because records are full of zero bytes, at which a
// plain C string would end.
std::string records(const GlyphTable& glyphs)
{
    const GlyphRecords r = encodeGlyphs(glyphs);
    return std::string(reinterpret_cast<const char*>(r.data()), r.size());
}

// A raw image (the library's own format) of w x h, every pixel the same RGB.
std::string rawImage(int w, int h, int r, int g, int b)
{
    // The header is 12 bytes: width, height and bits per pixel. Pixels follow at 3 bytes each with
    // no padding between rows, so a 4 x 4 image takes 12 + 48 = 60 bytes.
    std::string out = le32(w) + le32(h) + le32(24);
    for (int i = 0; i < w * h; ++i)
        out += {char(r), char(g), char(b)};
    return out;
}

// The stream is gone when this returns, so a font that still needed it for drawing would fail in
// the tests that follow. The caller owns the result.
Font* read(const std::string& bytes)
{
    std::istringstream in(bytes);
    return newFont(in);
}

}  // namespace

class FontFileTest : public FontFixture { };

TEST_F(FontFileTest, TheBytesAreMagicRecordsAndABmpOfTheMask)
{
    BitmapFont* f = font();
    ASSERT_NE(f, nullptr);
    const std::string bytes = bytesOf(f);
    // Checked with ASSERT because substr throws when its start lies past the end of the string.
    ASSERT_GT(bytes.size(), 2052u + 54u);
    EXPECT_EQ(bytes.substr(0, 4), "ZOFT");
    const Glyph& a = f->getGlyphs()['A'];
    const Glyph& q = f->getGlyphs()['?'];
    // Records are indexed by character code: 'A' is 65, so its record starts at 4 + 8 * 65 = 524.
    // The expected bytes come from le16 and not from encodeGlyphs, which keeps this check
    // independent of the library's encoder.
    EXPECT_EQ(bytes.substr(4 + 8 * 'A', 8), le16(a.x) + le16(a.y) + le16(a.width) + le16(a.height));
    EXPECT_EQ(bytes.substr(4 + 8 * '?', 8), le16(q.x) + le16(q.y) + le16(q.width) + le16(q.height));
    // The record of character 0, which has no glyph: all four of its fields are stored as 0xFFFF,
    // which reads as -1 for the signed x and y.
    EXPECT_EQ(bytes.substr(4, 8), std::string(8, char(0xFF)));
    EXPECT_EQ(bytes.substr(2052, 2), "BM");
    std::ostringstream bmp;
    ASSERT_EQ(f->getMask()->writeImage(bmp, 1), 0);
    // The picture runs to the end of the file, with nothing after it.
    EXPECT_EQ(bytes.substr(2052), bmp.str());
}

TEST_F(FontFileTest, PythonReadsTheSameGlyphTableAndMask)
{
    if (!testsupport::haveProgram("python3"))
        GTEST_SKIP() << "python3 missing";
    // A bold 12-point font, so that the layout is also checked on something other than the
    // fixture's default face settings.
    BitmapFont* f = font("Arial", 12, 1);
    ASSERT_NE(f, nullptr);
    testsupport::writeText("font.zoft", bytesOf(f));
    // The reader knows only the file layout: 4-byte magic, 256 records <hhHH, then a bottom-up
    // 24-bit BMP. It prints each glyph and the mask's pixels as 5-6-5 values.
    testsupport::writeText("read.py", R"(import struct, sys
data = open('font.zoft', 'rb').read()
assert data[:4] == b'ZOFT'
for c in range(256):
    print(c, *struct.unpack_from('<hhHH', data, 4 + 8 * c))
bmp = data[2052:]
assert bmp[:2] == b'BM'
offset, size, w, h, planes, bits, comp = struct.unpack_from('<I I i i H H I', bmp, 10)
assert (offset, size, planes, bits, comp) == (54, 40, 1, 24, 0)
stride = (w * 3 + 3) // 4 * 4
print('size', w, h)
for y in range(h):
    row = bmp[54 + (h - 1 - y) * stride:]
    print(' '.join(str(((row[3*x+2] & 0xF8) << 8) | ((row[3*x+1] & 0xFC) << 3) | (row[3*x] >> 3)) for x in range(w)))
)");
    std::string out;
    // The script opens font.zoft by its bare name, so both files and the run must share the
    // working directory.
    ASSERT_EQ(run("python3 read.py", &out), 0);
    std::ostringstream want;
    for (int c = 0; c < 256; ++c) {
        const Glyph& g = f->getGlyphs()[c];
        want << c << ' ' << g.x << ' ' << g.y << ' ' << g.width << ' ' << g.height << '\n';
    }
    Drawable* mask = f->getMask();
    want << "size " << mask->getWidth() << ' ' << mask->getHeight() << '\n';
    // Mask pixels are compared as 16-bit values. The script packs the 8-bit channels back to 5-6-5
    // and drops their low bits, so how those bits were filled on saving does not matter.
    const std::vector<uint16_t> p = pixels(mask);
    // The separators must match the script's output exactly: a space between pixels and a newline
    // after the last one in a row.
    for (int y = 0; y < mask->getHeight(); ++y)
        for (int x = 0; x < mask->getWidth(); ++x)
            want << p[size_t(y) * mask->getWidth() + x] << (x + 1 < mask->getWidth() ? ' ' : '\n');
    EXPECT_EQ(out, want.str());
}

TEST_F(FontFileTest, ReadingBackGivesTheSameTableMaskAndText)
{
    BitmapFont* f = font();
    ASSERT_NE(f, nullptr);
    const std::string saved = bytesOf(f);
    BitmapFont* back = keep(read(saved));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(records(back->getGlyphs()), records(f->getGlyphs()));
    EXPECT_EQ(pixels(back->getMask()), pixels(f->getMask()));
    // The file holds one picture only, so the recoloured copy has to be built again on reading.
    // The colour key checked next is not among the stored fields either.
    EXPECT_EQ(pixels(back->getColored()), pixels(f->getColored()));
    EXPECT_EQ(back->getMask()->getColorKey(), 0);
    EXPECT_EQ(back->getHeight(), f->getHeight());
    // Saving the font that was read must give the same bytes, so repeated round trips do not
    // drift.
    EXPECT_EQ(bytesOf(back), saved);

    // Both targets start with the same pattern, so a pixel that differs afterwards can only come
    // from the drawing.
    Drawable* one = bitmap(160, 20);
    Drawable* two = bitmap(160, 20);
    paintPattern(one);
    paintPattern(two);
    EXPECT_EQ(f->drawText(one, "Round trip!", 1, 1, 0), back->drawText(two, "Round trip!", 1, 1, 0));
    EXPECT_EQ(pixels(one), pixels(two));
}

TEST_F(FontFileTest, SavingToAFailedStreamIsAnError)
{
    BitmapFont* f = font();
    ASSERT_NE(f, nullptr);
    // On Linux this device opens normally but refuses the data when it is written out. The check
    // for its existence lets the test run where there is no such device.
    if (std::filesystem::exists("/dev/full")) {
        std::ofstream full("/dev/full", std::ios::binary);
        ASSERT_TRUE(full.is_open());
        EXPECT_EQ(f->save(full), TORVIK_STREAM_ENDED);
    }
    // Here the stream has failed before the first byte, so save must look at the stream's state
    // and not only at the device.
    std::ostringstream failed;
    failed.setstate(std::ios::failbit);
    EXPECT_EQ(f->save(failed), TORVIK_STREAM_ENDED);
}

TEST_F(FontFileTest, ARawImageServesAsTheMask)
{
    GlyphTable t = emptyGlyphTable();
    t['X'] = {0, 0, 3, 4};
    BitmapFont* f = keep(read("ZOFT" + records(t) + rawImage(8, 8, 255, 255, 255)));
    ASSERT_NE(f, nullptr);
    // The line height is a quarter of the mask's rows, 8 / 4 = 2. It does not limit the glyph,
    // whose 4 rows are all drawn below.
    EXPECT_EQ(f->getHeight(), 2);
    // Each 'X' advances by its width plus one: 2 * (3 + 1) = 8.
    EXPECT_EQ(f->getTextWidth("XX", -1), 8);
    Drawable* target = bitmap(10, 10);
    ASSERT_EQ(target->clear(0x0001), 0);
    EXPECT_EQ(f->drawText(target, "X", 2, 3, 1), 4);
    // The 3 x 4 cell drawn at (2, 3) covers x 2 to 4 and y 3 to 6. The first two checks are its
    // opposite corners; the other two lie just right of it and just below it and must keep the
    // cleared colour.
    EXPECT_EQ(pixel(target, 2, 3), 0xFFFF);
    EXPECT_EQ(pixel(target, 4, 6), 0xFFFF);
    EXPECT_EQ(pixel(target, 5, 3), 0x0001);
    EXPECT_EQ(pixel(target, 2, 7), 0x0001);
}

TEST_F(FontFileTest, DamagedFilesAreRefused)
{
    GlyphTable t = emptyGlyphTable();
    t['X'] = {0, 0, 3, 4};
    const std::string good = "ZOFT" + records(t) + rawImage(4, 4, 200, 200, 200);
    BitmapFont* f = keep(read(good));
    ASSERT_NE(f, nullptr);
    std::string bmpHeader;
    {
        // This takes the whole BMP of the 4 x 4 mask, pixels included, and not just its header.
        // The cases below cut or alter it.
        std::ostringstream bmp;
        f->getMask()->writeImage(bmp, 1);
        bmpHeader = bmp.str();
    }
    // Bytes 10 and 11 are the low half of the BMP's little-endian pixel offset. 0x0436 is 1078,
    // which is 54 + 256 * 4, and the rest of the file stays as it was saved.
    std::string paletteBmp = bmpHeader;
    paletteBmp[10] = char(0x36);
    paletteBmp[11] = char(0x04);  // pixels at 1078: a palette image

    // Each refusal is one line of the log at level 2, saying why.
    setDebugLevel(2);
    const char* shortHeader = "0 Warning: newFont: it is shorter than a font file's header";
    const char* notFont = "0 Warning: newFont: it is not a font file";
    const char* shortTable = "0 Warning: newFont: it ends inside its glyph table";
    const char* unmade = "0 Warning: newFont: its glyph picture cannot be made";
    // The reasons that begin with a space leave out the number in front, so any result code is
    // accepted there.
    const char* cutShort = " Warning: newFont: its glyph picture is cut short";
    const char* not24 = "-1113 Warning: newFont: its glyph picture is not a 24-bit image";
    const char* noSurface = " Warning: newFont: its glyph picture's surface could not be made";
    struct Case {
        const char* what;
        std::string bytes;
        const char* reason;
    };
    // Each case spoils one thing. Cutting at 1000 ends inside a record, and 2058 leaves 6 of the
    // raw header's 12 bytes. The BMP cut at 60 keeps its 54-byte header and 6 bytes of pixels. The
    // 32-bit image has its full 4 * 4 * 4 = 64 bytes, so only its depth is at fault.
    for (const Case& c : {Case{"nothing", "", shortHeader}, Case{"short magic", "ZOF", shortHeader},
             Case{"wrong magic", "ZOFF" + good.substr(4), notFont},
             Case{"lower-case magic", "zoft" + good.substr(4), notFont},
             Case{"short table", good.substr(0, 1000), shortTable},
             Case{"table only", good.substr(0, 2052), unmade},
             Case{"half an image header", good.substr(0, 2058), unmade},
             Case{"image cut short", good.substr(0, good.size() - 5), cutShort},
             Case{"unsupported BMP", "ZOFT" + records(t) + paletteBmp, unmade},
             Case{"BMP cut short", "ZOFT" + records(t) + bmpHeader.substr(0, 60), cutShort},
             Case{"32-bit raw image",
                 "ZOFT" + records(t) + le32(4) + le32(4) + le32(32) + std::string(64, 'x'), not24},
             Case{"image too large to hold",
                 "ZOFT" + records(t) + le32(0x7FFFFFFF) + le32(0x7FFFFFFF) + le32(24), noSurface},
             Case{"image of negative size", "ZOFT" + records(t) + le32(-5) + le32(3) + le32(24), noSurface},
             Case{"image of no pixels", "ZOFT" + records(t) + le32(0) + le32(0) + le32(24), noSurface}}) {
        SCOPED_TRACE(c.what);
        // The log grows from case to case, so only the text added after this point is searched and
        // counted.
        std::string before = testsupport::readText("torvik.log");
        Font* bad = read(c.bytes);
        EXPECT_EQ(bad, nullptr);
        // Does nothing for the expected null; a font made by mistake is still released with the
        // fixture.
        keep(bad);
        std::string added = testsupport::readText("torvik.log").substr(before.size());
        EXPECT_NE(added.find(c.reason), std::string::npos) << added;
        EXPECT_EQ(std::count(added.begin(), added.end(), '\n'), 1) << added;
    }
    // The loop uses only EXPECT, so a failed case does not skip this reset.
    setDebugLevel(0);
}

TEST_F(FontFileTest, WithoutAScreenBothFactoriesSayWhy)
{
    GlyphTable t = emptyGlyphTable();
    const std::string good = "ZOFT" + records(t) + rawImage(4, 4, 200, 200, 200);
    // TearDown asks getConsole() again and does not use the console member, so the console is not
    // destroyed twice. The member must not be used after this line.
    DestroyConsole(getConsole());
    setDebugLevel(2);
    EXPECT_EQ(newFont("Arial", 10, 0), nullptr);
    EXPECT_EQ(read(good), nullptr);
    std::string log = testsupport::readText("torvik.log");
    EXPECT_NE(log.find("0 Warning: newFont \"Arial\": there is no screen to draw the glyphs for\n"),
        std::string::npos)
        << log;
    EXPECT_NE(log.find("0 Warning: newFont: its glyph picture cannot be made"), std::string::npos) << log;
    setDebugLevel(0);
}

TEST_F(FontFileTest, GlyphsOutsideTheMaskDrawOnlyWhatLiesInside)
{
    // The mask is 8 x 8, so valid columns and rows are 0 to 7.
    GlyphTable t = emptyGlyphTable();
    t['a'] = {6, 0, 5, 4};  // reaches 3 pixels past the right edge
    t['b'] = {20, 0, 4, 4};  // starts past the right edge
    t['c'] = {0, 6, 3, 5};  // reaches past the bottom
    t['d'] = {0, -2, 3, 4};  // starts above the top
    t['e'] = {1, 1, 0, 4};  // no width: must not stand for the whole bitmap
    t['f'] = {1, 1, 3, 0};  // no height
    // Position plus size is 32767 + 65535 = 98302, which does not fit in 16 bits, so the clipping
    // has to add in a wider type.
    t['g'] = {0x7FFF, 0x7FFF, 0xFFFF, 0xFFFF};
    BitmapFont* f = keep(read("ZOFT" + records(t) + rawImage(8, 8, 255, 255, 255)));
    ASSERT_NE(f, nullptr);
    Drawable* target = bitmap(120, 20);

    struct Case {
        char c;
        int advance;
        int left, top, right, bottom;  // what must turn white, inclusive (right < left: nothing)
    };
    // The advance is the full cell width plus one, however little is drawn. 'a' covers columns 6
    // to 10, of which 6 and 7 exist, so only offsets 0 and 1 turn white. 'd' loses its two rows
    // above the mask and the rest stays in place, at offsets 2 and 3, not moved up.
    for (Case k : {Case{'a', 6, 0, 0, 1, 3}, Case{'b', 5, 0, -1, -1, 0}, Case{'c', 4, 0, 0, 2, 1},
             Case{'d', 4, 0, 2, 2, 3}, Case{'e', 1, 0, -1, -1, 0}, Case{'f', 4, 0, -1, -1, 0},
             Case{'g', 65536, 0, -1, -1, 0}}) {
        SCOPED_TRACE(std::string(1, k.c));
        // 0x0001 is neither the mask's key 0 nor white, so both a wrongly copied background and a
        // missing glyph pixel show up.
        ASSERT_EQ(target->clear(0x0001), 0);
        const char text[] = {k.c, 0};
        EXPECT_EQ(f->drawText(target, text, 10, 10, 1), k.advance);
        // The whole target is scanned, so stray pixels far from the glyph are caught as well.
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 120; ++x) {
                const bool lit
                    = x >= 10 + k.left && x <= 10 + k.right && y >= 10 + k.top && y <= 10 + k.bottom;
                ASSERT_EQ(pixel(target, x, y), lit ? 0xFFFF : 0x0001) << x << "," << y;
            }
    }
    // Drawing them in a colour recolours only inside the mask.
    EXPECT_EQ(f->drawTextInColor(target, "abcdefg", 0xF800, 0, 0, 0), 6 + 5 + 4 + 4 + 1 + 4 + 65536);
}

TEST_F(FontFileTest, AMaskUnderFourRowsHasNoTextBox)
{
    GlyphTable t = emptyGlyphTable();
    t['X'] = {0, 0, 2, 2};
    BitmapFont* f = keep(read("ZOFT" + records(t) + rawImage(3, 3, 255, 255, 255)));
    ASSERT_NE(f, nullptr);
    // Integer division: 3 / 4 is 0.
    EXPECT_EQ(f->getHeight(), 0);
    Drawable* target = bitmap(10, 10);
    ASSERT_EQ(target->clear(0x0001), 0);
    f->setBackground(0x001F);
    // With a line height of 0 the background fill has no rows, so none of the blue set above may
    // appear. The glyph's own 2 x 2 pixels are still drawn, and the advance is 2 + 1 = 3.
    EXPECT_EQ(f->drawText(target, "X", 0, 0, 0), 3);
    const std::vector<uint16_t> p = pixels(target);
    EXPECT_EQ(std::count(p.begin(), p.end(), 0x001F), 0);
    EXPECT_EQ(std::count(p.begin(), p.end(), 0xFFFF), 4);
}
