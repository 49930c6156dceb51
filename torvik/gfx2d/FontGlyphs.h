// The glyph table of a bitmap font: for each of the 256 character codes where its glyph lies in
// the glyph bitmap. An entry with a negative x has no glyph; a new table has none at all.
#pragma once

#include <array>
#include <cstdint>

struct Glyph {
    int16_t x;
    int16_t y;
    uint16_t width;
    uint16_t height;
};

using GlyphTable = std::array<Glyph, 256>;

// Every entry without glyph (each byte 0xFF, so x is -1).
GlyphTable emptyGlyphTable();

inline bool hasGlyph(const Glyph& g) { return g.x >= 0; }
