// Measuring and fitting text against a glyph table: each character with a glyph takes its
// width plus one pixel, characters without one take nothing.
#pragma once

#include "gfx2d/FontGlyphs.h"

// The advance of the first maxChars characters of `text` (all when maxChars < 0); 0 for null.
// Held at INT_MAX for texts too long to measure in an int.
int measureText(const GlyphTable& glyphs, const char* text, int maxChars);
// How many leading characters of `text` fit in maxWidth pixels; 0 for null.
int fitGlyphs(const GlyphTable& glyphs, const char* text, int maxWidth);
