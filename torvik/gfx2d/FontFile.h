// The font file: the magic "ZOFT", the 256 glyph records of 8 bytes (x and y signed, width and
// height unsigned, 16 bits each, little-endian; character code 0 first), then the glyph bitmap
// as an image (written as a 24-bit BMP file; read as any image newBitmap reads from a stream).
#pragma once

#include "gfx2d/FontGlyphs.h"

#include <array>
#include <cstddef>
#include <cstdint>

constexpr char fontFileMagic[4] = {'Z', 'O', 'F', 'T'};
constexpr size_t glyphRecordSize = 8;
constexpr size_t glyphTableSize = 256 * glyphRecordSize;

using GlyphRecords = std::array<uint8_t, glyphTableSize>;

GlyphRecords encodeGlyphs(const GlyphTable& glyphs);
GlyphTable decodeGlyphs(const GlyphRecords& records);
