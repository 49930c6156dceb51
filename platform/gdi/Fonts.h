// Typefaces for GDI text: a face name, height and weight found through fontconfig ("Arial"
// resolves to Liberation Sans), loaded and rendered with FreeType as anti-aliased coverage,
// with metrics in the platform's terms (ascent and descent from the face's Windows metrics).
#pragma once

#include "gdi/Objects.h"

#include <cstdint>
#include <vector>

namespace platform::gdi {

struct Glyph {
    int width = 0, height = 0;  // coverage bitmap size
    int left = 0, top = 0;  // offset of the bitmap from the pen position on the baseline
    int advance = 0;
    std::vector<uint8_t> coverage;
};

// A font object for a description (not yet in the live set); its face is null when no
// typeface can be found.
Font* makeFont(const LOGFONTA& description);
LOGFONTA fixedFontDescription();
LOGFONTA variableFontDescription();

// The rendered glyph of a character (ANSI code page), or null for a font without face.
// Valid until the font is deleted.
const Glyph* glyphOf(Font& font, unsigned char c);
void metricsOf(Font& font, TEXTMETRICA& metrics);

}  // namespace platform::gdi
