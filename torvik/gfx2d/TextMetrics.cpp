// Measuring and fitting text against a glyph table.
#include "gfx2d/TextMetrics.h"

#include <algorithm>
#include <climits>

namespace {

int advanceOf(const Glyph& g) { return hasGlyph(g) ? g.width + 1 : 0; }

}  // namespace

int measureText(const GlyphTable& glyphs, const char* text, int maxChars)
{
    if (!text)
        return 0;
    const long long limit = maxChars < 0 ? LLONG_MAX : maxChars;
    long long width = 0, count = 0;
    // Bytes are read unsigned, so characters above 127 still index the table forwards.
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text);
         *c && count < limit && width < INT_MAX; ++c, ++count)
        width += advanceOf(glyphs[*c]);
    return int(std::min<long long>(width, INT_MAX));
}

int fitGlyphs(const GlyphTable& glyphs, const char* text, int maxWidth)
{
    if (!text)
        return 0;
    long long width = 0;
    int count = 0;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c && count < INT_MAX;
         ++c, ++count) {
        width += advanceOf(glyphs[*c]);
        // The character that crosses the limit is not counted: with advances of 6 and maxWidth 13
        // the sums run 6, 12, 18 and the answer is 2. The pixel after the last glyph counts too.
        if (width > maxWidth)
            break;
    }
    return count;
}
