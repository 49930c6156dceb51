// The GDI stand-in: device contexts on DirectDraw surfaces (from IDirectDrawSurface4::GetDC)
// and memory device contexts, with pens, brushes, fonts and bitmaps as selectable objects;
// pixels, lines, ellipses, rectangle fills, text and copies between contexts. Colours are
// COLORREF (0x00BBGGRR) and are converted to the surface's pixel format. Shapes, names and
// values follow the platform the library was written against; only the used subset exists.
// Built on platform/types.h; implemented in platform/gdi (typefaces through FreeType and
// fontconfig: "Arial" is Liberation Sans, "Courier New" Liberation Mono).
#pragma once

#include "platform/types.h"

// ---- Constants -------------------------------------------------------------------------------
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

// Background modes.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// Pen styles.
constexpr int PS_SOLID = 0;
constexpr int PS_NULL = 5;

// Stock objects.
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
constexpr int OEM_FIXED_FONT = 10;
constexpr int ANSI_FIXED_FONT = 11;
constexpr int ANSI_VAR_FONT = 12;
constexpr int SYSTEM_FONT = 13;
constexpr int DEFAULT_GUI_FONT = 17;

// GetDeviceCaps indices.
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int PLANES = 14;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;

// Raster operations of BitBlt.
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;

// Font weights and qualities.
constexpr LONG FW_DONTCARE = 0;
constexpr LONG FW_NORMAL = 400;
constexpr LONG FW_BOLD = 700;
constexpr BYTE DEFAULT_QUALITY = 0;
constexpr BYTE DRAFT_QUALITY = 1;
constexpr BYTE PROOF_QUALITY = 2;
constexpr BYTE NONANTIALIASED_QUALITY = 3;
constexpr BYTE ANTIALIASED_QUALITY = 4;
constexpr BYTE ANSI_CHARSET = 0;
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE FIXED_PITCH = 1;
constexpr BYTE VARIABLE_PITCH = 2;
constexpr int LF_FACESIZE = 32;

// LoadImageA.
constexpr UINT IMAGE_BITMAP = 0;
constexpr UINT LR_DEFAULTCOLOR = 0x00000000;
constexpr UINT LR_LOADFROMFILE = 0x00000010;
constexpr UINT LR_CREATEDIBSECTION = 0x00002000;

// ---- Records ---------------------------------------------------------------------------------
struct LOGFONTA {
    LONG lfHeight;  // negative: character height in pixels; positive: cell height
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    char lfFaceName[LF_FACESIZE];
};

struct TEXTMETRICA {
    LONG tmHeight;  // ascent + descent
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    BYTE tmFirstChar;
    BYTE tmLastChar;
    BYTE tmDefaultChar;
    BYTE tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
};

// What GetObjectA tells of a bitmap.
struct BITMAP {
    LONG bmType;
    LONG bmWidth;
    LONG bmHeight;
    LONG bmWidthBytes;
    WORD bmPlanes;
    WORD bmBitsPixel;
    LPVOID bmBits;
};

// ---- Device contexts -------------------------------------------------------------------------
// A memory device context (the reference context is ignored); it draws into the bitmap
// selected into it.
PLATFORM_API HDC CreateCompatibleDC(HDC reference);
PLATFORM_API BOOL DeleteDC(HDC dc);
// Device facts: LOGPIXELSX/Y are 96; BITSPIXEL, HORZRES and VERTRES describe the target.
PLATFORM_API int GetDeviceCaps(HDC dc, int index);

// ---- Objects ---------------------------------------------------------------------------------
// A stock object; never deleted.
PLATFORM_API HGDIOBJ GetStockObject(int index);
// Selects a pen, brush, font or (memory contexts only) bitmap; returns the one it replaces,
// or null on failure.
PLATFORM_API HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);
// Deletes a pen, brush, font or bitmap that is selected nowhere; stock objects are kept.
PLATFORM_API BOOL DeleteObject(HGDIOBJ object);
// A pen of a style, width in pixels (0 and 1 are one pixel) and colour.
PLATFORM_API HPEN CreatePen(int style, int width, COLORREF color);
PLATFORM_API HBRUSH CreateSolidBrush(COLORREF color);
// A typeface by face name, height and weight (found through fontconfig); null when no face
// can be found at all.
PLATFORM_API HFONT CreateFontIndirectA(const LOGFONTA* font);
// The record of an object; for a bitmap a BITMAP. Returns the bytes written, 0 on failure.
PLATFORM_API int GetObjectA(HGDIOBJ object, int size, LPVOID buffer);
// Loads an image file (IMAGE_BITMAP with LR_LOADFROMFILE: a BMP file of any depth).
PLATFORM_API HANDLE LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int width, int height, UINT flags);
// The stand-in's own counterpart for pictures that have no file name (members of archives): the
// BMP file of `size` bytes at `data`, any depth, as LoadImageA with LR_LOADFROMFILE would give it;
// null when it is not a BMP file the loader reads. The caller deletes the bitmap.
PLATFORM_API HBITMAP LoadBitmapFromMemory(const void* data, DWORD size);

// ---- State -----------------------------------------------------------------------------------
// Each returns the previous value (0 or CLR_INVALID on failure).
PLATFORM_API int SetBkMode(HDC dc, int mode);
PLATFORM_API COLORREF SetBkColor(HDC dc, COLORREF color);
PLATFORM_API COLORREF SetTextColor(HDC dc, COLORREF color);

// ---- Drawing ---------------------------------------------------------------------------------
// Sets a pixel; returns the colour actually stored, CLR_INVALID outside the target.
PLATFORM_API COLORREF SetPixel(HDC dc, int x, int y, COLORREF color);
// The pixel as a colour, CLR_INVALID outside the target.
PLATFORM_API COLORREF GetPixel(HDC dc, int x, int y);
// Moves the current position; the previous one goes to `previous` when given.
PLATFORM_API BOOL MoveToEx(HDC dc, int x, int y, POINT* previous);
// A line with the current pen from the current position to (x, y), which is not drawn and
// becomes the current position.
PLATFORM_API BOOL LineTo(HDC dc, int x, int y);
// An ellipse inside the rectangle (right and bottom exclusive), outlined with the current pen
// and filled with the current brush.
PLATFORM_API BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
// Fills the rectangle (right and bottom exclusive) with a brush; nonzero on success.
PLATFORM_API int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
// Writes `length` characters with the current font and text colour, the top-left of the
// character cell at (x, y); the background is filled only in OPAQUE mode.
PLATFORM_API BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int length);
PLATFORM_API BOOL GetTextMetricsA(HDC dc, TEXTMETRICA* metrics);
// Width and height of the first `length` characters with the current font.
PLATFORM_API BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int length, SIZE* size);
// Copies width × height pixels between contexts, converting the pixel format (SRCCOPY,
// BLACKNESS, WHITENESS).
PLATFORM_API BOOL BitBlt(
    HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, DWORD rop);

// a × b / c rounded to the nearest integer, without intermediate overflow; -1 when c is 0.
PLATFORM_API int MulDiv(int a, int b, int c);
