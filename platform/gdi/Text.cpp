// GDI text: writing with the selected font and text colour (anti-aliased edges blended over
// what is there), metrics and extents.
#include "gdi/Fonts.h"
#include "gdi/Objects.h"
#include "gdi/Raster.h"

using namespace platform::gdi;

// Draws and measures single-byte text in the font held by the device context behind the handle.
// TextOutA sizes its opaque background with GetTextExtentPoint32A, so the box is as wide as the
// sum of the advances its drawing loop steps by. Bytes without a glyph take no room in either.
BOOL TextOutA(HDC handle, int x, int y, LPCSTR text, int length)
{
    DeviceContext* dc = context(handle);
    if (!dc || (!text && length > 0) || length < 0)
        return FALSE;
    Font* font = dc->font;
    // Without a usable face, only an empty string counts as drawn.
    if (!font || !font->face)
        return length == 0;
    Canvas canvas(dc->target);
    // y is the top of the line and glyph->top counts upwards from the baseline: y 10, ascent 12
    // and top 9 put the glyph's first row at 13.
    int baseline = y + font->ascent;
    // Filled before the glyphs, because blend mixes their edges with what is already there.
    if (dc->backgroundMode == OPAQUE) {
        SIZE extent{};
        GetTextExtentPoint32A(handle, text, length, &extent);
        canvas.fill(x, y, x + extent.cx, y + extent.cy, canvas.pixelOf(dc->background));
    }
    int pen = x;
    for (int i = 0; i < length; ++i) {
        const Glyph* glyph = glyphOf(*font, static_cast<unsigned char>(text[i]));
        if (!glyph)
            continue;
        for (int gy = 0; gy < glyph->height; ++gy)
            for (int gx = 0; gx < glyph->width; ++gx)
                canvas.blend(pen + glyph->left + gx, baseline - glyph->top + gy, dc->text,
                    glyph->coverage[static_cast<size_t>(gy) * glyph->width + gx]);
        pen += glyph->advance;
    }
    return TRUE;
}

BOOL GetTextMetricsA(HDC handle, TEXTMETRICA* metrics)
{
    DeviceContext* dc = context(handle);
    if (!dc || !metrics || !dc->font)
        return FALSE;
    metricsOf(*dc->font, *metrics);
    return TRUE;
}

BOOL GetTextExtentPoint32A(HDC handle, LPCSTR text, int length, SIZE* size)
{
    DeviceContext* dc = context(handle);
    if (!dc || !size || length < 0 || (!text && length > 0) || !dc->font)
        return FALSE;
    Font& font = *dc->font;
    LONG width = 0;
    for (int i = 0; i < length; ++i)
        if (const Glyph* glyph = glyphOf(font, static_cast<unsigned char>(text[i])))
            width += glyph->advance;
    size->cx = width;
    size->cy = font.ascent + font.descent;
    return TRUE;
}
