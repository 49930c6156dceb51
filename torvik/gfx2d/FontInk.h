// Where each glyph's ink lies: the smallest rectangle of its cell, cut to the glyph bitmap,
// that holds every nonzero pixel of the mask. Drawing copies only that rectangle; the rest of
// the cell is the colour key and would be skipped pixel by pixel anyway.
#pragma once

#include "gfx2d/FontGlyphs.h"
#include "torvik/Drawable.h"

#include <array>

// Inclusive, in glyph bitmap coordinates; right < left when the glyph has no ink in the bitmap.
struct InkBox {
    int left, top, right, bottom;
};

using InkTable = std::array<InkBox, 256>;

// The ink of every glyph of `mask` (unlocked). When the mask cannot be locked each box is the
// glyph's whole cell cut to the bitmap, which draws the same pixels.
InkTable findInk(Drawable* mask, const GlyphTable& glyphs);
