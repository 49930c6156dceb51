// Writing and reading the font file: the glyph records byte by byte, the glyph bitmap through
// the bitmaps' own image writer and reader.
#include "gfx2d/FontFile.h"

#include "core/ReportReason.h"
#include "gfx2d/BitmapFont.h"
#include "torvik/Bitmaps.h"

#include <cstring>
#include <istream>
#include <ostream>

namespace {

// Turns a font into a byte stream and back: magic, glyph records, then the glyph picture. The
// records pass through a fixed byte array, so the file depends on neither the machine's byte order
// nor the layout of Glyph in memory. Reading must take the three parts in the order save writes
// them, because each read starts where the last one stopped; a failure at any part reports a
// reason and yields null.
void put16(uint8_t* at, unsigned value)
{
    at[0] = uint8_t(value & 0xFF);
    at[1] = uint8_t((value >> 8) & 0xFF);
}

unsigned get16(const uint8_t* at) { return unsigned(at[0]) | (unsigned(at[1]) << 8); }

}  // namespace

GlyphRecords encodeGlyphs(const GlyphTable& glyphs)
{
    GlyphRecords records{};
    for (size_t i = 0; i < glyphs.size(); ++i) {
        uint8_t* at = records.data() + i * glyphRecordSize;
        // The cast keeps the low 16 bits of a signed value: x = -1 becomes 0xFFFF and is stored as
        // FF FF.
        put16(at, uint16_t(glyphs[i].x));
        put16(at + 2, uint16_t(glyphs[i].y));
        put16(at + 4, glyphs[i].width);
        put16(at + 6, glyphs[i].height);
    }
    return records;
}

GlyphTable decodeGlyphs(const GlyphRecords& records)
{
    GlyphTable glyphs;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const uint8_t* at = records.data() + i * glyphRecordSize;
        // The casts to int16_t bring the sign back: bytes FF FF read as 65535 and become -1, which
        // hasGlyph takes as no glyph.
        glyphs[i]
            = {int16_t(get16(at)), int16_t(get16(at + 2)), uint16_t(get16(at + 4)), uint16_t(get16(at + 6))};
    }
    return glyphs;
}

int BitmapFont::save(std::ostream& out)
{
    const GlyphRecords records = encodeGlyphs(glyphs);
    out.write(fontFileMagic, sizeof fontFileMagic);
    out.write(reinterpret_cast<const char*>(records.data()), std::streamsize(records.size()));
    // The result is that of the image writer alone; the state of the stream after the two writes
    // above is not tested here.
    return mask->writeImage(out, 1);
}

Font* newFont(std::istream& in)
{
    char magic[sizeof fontFileMagic];
    if (!in.read(magic, sizeof magic) || std::memcmp(magic, fontFileMagic, sizeof magic) != 0) {
        // gcount still holds the count of the magic's read, so 3 bytes are reported as too short
        // and 4 wrong ones as another kind of file.
        reportReason("newFont",
            in.gcount() < std::streamsize(sizeof magic) ? "it is shorter than a font file's header"
                                                        : "it is not a font file");
        return nullptr;
    }
    GlyphRecords records;
    if (!in.read(reinterpret_cast<char*>(records.data()), std::streamsize(records.size()))) {
        reportReason("newFont", "it ends inside its glyph table");
        return nullptr;
    }
    Drawable* mask = newBitmap(in, 1);
    if (!mask) {
        reportReason("newFont", "its glyph picture cannot be made (no screen, or a size no bitmap can have)");
        return nullptr;
    }
    // A bitmap that could not be made or whose pixels were cut short would give a font of
    // missing glyphs.
    if (int result = mask->getLastResult(); result != 0 || in.fail()) {
        // A result of 0 gets here only through in.fail(), hence it counts as cut short.
        reportReason("newFont",
            result == TORVIK_NOT_24_BIT ? "its glyph picture is not a 24-bit image"
                : result == TORVIK_STREAM_ENDED || result == 0
                ? "its glyph picture is cut short"
                : "its glyph picture's surface could not be made",
            result);
        // On this path the mask is still owned here; further down it is handed to fromMask
        // instead.
        mask->release();
        return nullptr;
    }
    mask->setColorKey(0);
    return BitmapFont::fromMask(mask, decodeGlyphs(records));
}
