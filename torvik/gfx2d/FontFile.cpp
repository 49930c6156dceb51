// Writing and reading the font file: the glyph records byte by byte, the glyph bitmap through
// the bitmaps' own image writer and reader.
#include "gfx2d/FontFile.h"

#include "gfx2d/BitmapFont.h"
#include "platform/endian.h"
#include "torvik/Bitmaps.h"

#include <cstring>
#include <istream>
#include <ostream>

using platform::le::get16;
using platform::le::put16;

GlyphRecords encodeGlyphs(const GlyphTable& glyphs)
{
    GlyphRecords records{};
    for (size_t i = 0; i < glyphs.size(); ++i) {
        uint8_t* at = records.data() + i * glyphRecordSize;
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
    return mask->writeImage(out, 1);
}

Font* newFont(std::istream& in)
{
    char magic[sizeof fontFileMagic];
    if (!in.read(magic, sizeof magic) || std::memcmp(magic, fontFileMagic, sizeof magic) != 0)
        return nullptr;
    GlyphRecords records;
    if (!in.read(reinterpret_cast<char*>(records.data()), std::streamsize(records.size())))
        return nullptr;
    Drawable* mask = newBitmap(in, 1);
    if (!mask)
        return nullptr;
    // A bitmap that could not be made or whose pixels were cut short would give a font of
    // missing glyphs.
    if (mask->getLastResult() != 0 || in.fail()) {
        mask->release();
        return nullptr;
    }
    mask->setColorKey(0);
    return BitmapFont::fromMask(mask, decodeGlyphs(records));
}
