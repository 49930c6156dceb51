// GDI on the surface: the device context opened by beginGDI with its pen, brush and font, the
// drawing operations that need it, and endGDI that puts everything back.
#include "gfx2d/Bitmap.h"

#include <cstring>

namespace {

// Each component keeps only its low byte, so out-of-range values wrap instead of clamping: 256
// becomes 0 and -1 becomes 255.
COLORREF rgbOf(int r, int g, int b) { return RGB(BYTE(r & 0xFF), BYTE(g & 0xFF), BYTE(b & 0xFF)); }

}  // namespace

int Bitmap::beginGDI()
{
    if (!surface)
        return TORVIK_NO_SURFACE;
    // GetDC fills a local first, so a failed open leaves dc as it was; the drawing methods take a
    // non-null dc as proof of an open context.
    HDC opened = nullptr;
    HRESULT result = retryIfLost([&] { return surface->GetDC(&opened); }, nullptr, surface);
    if (FAILED(result))
        return result;
    dc = opened;
    SetBkMode(dc, TRANSPARENT);
    // The replaced objects are kept for endGDI to select back. Only the pen is created here and
    // needs deleting; the brush and font are stock objects.
    savedPen = SelectObject(dc, CreatePen(PS_SOLID, 2, 0x00FFFFFF));
    savedBrush = SelectObject(dc, GetStockObject(BLACK_BRUSH));
    savedFont = SelectObject(dc, GetStockObject(ANSI_FIXED_FONT));
    // Measured after the font is selected, because the metrics describe the context's current
    // font.
    GetTextMetricsA(dc, &textMetrics);
    SetBkColor(dc, 0);
    return lastResult;
}

int Bitmap::endGDI()
{
    if (!dc)
        return TORVIK_NO_DC;
    SelectObject(dc, savedFont);
    SelectObject(dc, savedBrush);
    // Selecting savedPen back returns the pen in use, from beginGDI or a later gdiSetPenColor,
    // which can be deleted once it is deselected.
    DeleteObject(SelectObject(dc, savedPen));
    HDC closing = dc;
    HRESULT result = retryIfLost([&] { return surface->ReleaseDC(closing); }, nullptr, surface);
    // Cleared even when ReleaseDC fails, so later drawing calls return TORVIK_NO_DC.
    dc = nullptr;
    return result;
}

HDC Bitmap::getDC() { return dc; }

int Bitmap::gdiFillBlack(int left, int top, int right, int bottom)
{
    if (!dc)
        return TORVIK_NO_DC;
    RECT area{left, top, right, bottom};
    // FillRect leaves out the right and bottom edges: 0, 0, 10, 10 fills pixels 0 to 9 each way.
    lastResult = FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    return lastResult;
}

int Bitmap::gdiSetPixel(int x, int y, COLORREF colour)
{
    if (!dc)
        return TORVIK_NO_DC;
    SetPixel(dc, x, y, colour);
    return 0;
}

int Bitmap::gdiSetPixelRGB(int x, int y, int r, int g, int b)
{
    if (!dc)
        return TORVIK_NO_DC;
    SetPixel(dc, x, y, rgbOf(r, g, b));
    return 0;
}

int Bitmap::gdiGetPixel(int x, int y)
{
    if (!dc)
        return TORVIK_NO_DC;
    // A point outside the clipping region gives CLR_INVALID, which becomes -1 here.
    return static_cast<int>(GetPixel(dc, x, y));
}

int Bitmap::gdiEllipse(int left, int top, int right, int bottom)
{
    if (!dc)
        return TORVIK_NO_DC;
    // The current pen draws the outline and the black brush from beginGDI fills the inside.
    Ellipse(dc, left, top, right, bottom);
    return 0;
}

int Bitmap::gdiLine(int x1, int y1, int x2, int y2)
{
    if (!dc)
        return TORVIK_NO_DC;
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
    return 0;
}

int Bitmap::gdiSetPenColor(int r, int g, int b)
{
    if (!dc)
        return TORVIK_NO_DC;
    // Deletes the pen being replaced, so one created pen exists at a time; savedPen still holds
    // the context's original.
    DeleteObject(SelectObject(dc, CreatePen(PS_SOLID, 2, rgbOf(r, g, b))));
    return 0;
}

int Bitmap::gdiSetBackColor(int r, int g, int b)
{
    if (!dc)
        return TORVIK_NO_DC;
    SetBkColor(dc, rgbOf(r, g, b));
    return 0;
}

int Bitmap::gdiText(int x, int y, COLORREF colour, const char* text)
{
    if (!dc)
        return TORVIK_NO_DC;
    SetTextColor(dc, colour);
    if (text)
        TextOutA(dc, x, y, text, int(std::strlen(text)));
    return 0;
}

// Reads the metrics stored by beginGDI, so it is 0 before the first successful one and stays valid
// after endGDI.
int Bitmap::gdiCharWidth() { return textMetrics.tmMaxCharWidth; }

int Bitmap::gdiCharHeight() { return textMetrics.tmHeight; }
