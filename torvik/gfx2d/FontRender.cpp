// newFont from a typeface: measures it on a scratch bitmap through GDI, then writes every
// glyph into the glyph bitmap in white on black and records where each one lies.
#include "core/ReportReason.h"
#include "gfx2d/BitmapFont.h"
#include "gfx2d/FontLayout.h"

#include "platform/gdi.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int maxGlyphCoordinate = 32767;

HFONT createTypeface(HDC dc, const char* face, int points, int bold)
{
    // Five character heights must fit in a 16-bit glyph position, and the character height is
    // at least the size asked for: a larger request is refused before anything is rendered.
    const long long pixels = std::llabs(static_cast<long long>(points) * GetDeviceCaps(dc, LOGPIXELSY) / 72);
    if (pixels > maxGlyphCoordinate / 5)
        return nullptr;
    LOGFONTA description;
    std::memset(&description, 0, sizeof description);
    description.lfHeight = -MulDiv(points, GetDeviceCaps(dc, LOGPIXELSY), 72);
    description.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    description.lfQuality = PROOF_QUALITY;
    std::strncpy(description.lfFaceName, face ? face : "", LF_FACESIZE - 1);
    return CreateFontIndirectA(&description);
}

struct Measures {
    int row0Width = 0;
    int height = 0;  // the text metrics' character height
    int descent = 0;
};

// Step 3: the first row as one string and the text metrics.
bool measure(HDC dc, HFONT typeface, Measures& m)
{
    HGDIOBJ previous = SelectObject(dc, typeface);
    SIZE extent{};
    TEXTMETRICA metrics{};
    const bool ok = GetTextExtentPoint32A(dc, fontRows[0], int(std::strlen(fontRows[0])), &extent)
        && GetTextMetricsA(dc, &metrics);
    SelectObject(dc, previous);
    m = {int(extent.cx), int(metrics.tmHeight), int(metrics.tmDescent)};
    // Glyph positions are 16-bit in the font file: a typeface too large for that is refused.
    return ok && m.height > 0 && m.row0Width <= maxGlyphCoordinate - 26 && m.height <= maxGlyphCoordinate / 5;
}

bool isCutLowerCase(char c) { return c >= 'a' && c <= 'z' && !std::strchr(fontDescenders, c); }

// Step 5: every row, glyph by glyph.
void writeGlyphs(HDC dc, const Measures& m, GlyphTable& glyphs)
{
    SetTextColor(dc, 0x00FFFFFF);
    for (int row = 0; row < 4; ++row) {
        const int y = row * m.height;
        int x = 0;
        for (const char* c = fontRows[row]; *c; ++c) {
            TextOutA(dc, x, y, c, 1);
            SIZE extent{};
            GetTextExtentPoint32A(dc, c, 1, &extent);
            int cellHeight = int(extent.cy);
            if (isCutLowerCase(*c))
                cellHeight = std::max(cellHeight - m.descent, 0);
            glyphs[static_cast<unsigned char>(*c)]
                = {int16_t(x), int16_t(y), uint16_t(extent.cx), uint16_t(cellHeight)};
            x += int(extent.cx) + 1;
        }
    }
}

}  // namespace

Font* newFont(const char* face, int points, int bold)
{
    const std::string subject = namedSubject("newFont", face);
    Drawable* scratch = makeFontBitmap(128, 256, 1);
    if (!scratch) {
        reportReason(subject, "there is no screen to draw the glyphs for");
        return nullptr;
    }
    if (scratch->beginGDI() != 0) {
        reportReason(subject, "no device context could be had to draw the glyphs", scratch->getLastResult());
        scratch->release();
        return nullptr;
    }
    HDC dc = scratch->getDC();
    HFONT typeface = createTypeface(dc, face, points, bold);
    Measures m;
    const bool measured = typeface && measure(dc, typeface, m);
    scratch->endGDI();
    scratch->release();
    if (!measured) {
        reportReason(subject,
            typeface ? "the typeface gives glyphs that cannot be measured" : "no such typeface can be made");
        if (typeface)
            DeleteObject(typeface);
        return nullptr;
    }

    Drawable* mask = makeFontBitmap(m.row0Width + 26, 5 * m.height, 1);
    if (!mask || mask->clear(0) != 0 || mask->beginGDI() != 0) {
        reportReason(subject, "the glyph picture cannot be made", mask ? mask->getLastResult() : 0);
        if (mask)
            mask->release();
        DeleteObject(typeface);
        return nullptr;
    }
    dc = mask->getDC();
    HGDIOBJ previous = SelectObject(dc, typeface);
    GlyphTable glyphs = emptyGlyphTable();
    writeGlyphs(dc, m, glyphs);
    SelectObject(dc, previous);
    DeleteObject(typeface);
    mask->endGDI();
    mask->setColorKey(0);
    return BitmapFont::fromMask(mask, glyphs);
}
