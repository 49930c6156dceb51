// The drawing interface of every picture of the library (screens, memory bitmaps, font bitmaps,
// textures, video frames): 57 operations over one 16-bit DirectDraw surface, reached through
// the object's table of virtual operations, so their order is part of the interface.
//
// Pixels are 16 bits in the display's layout; 24-bit colours travel as three ints or as
// 0x00RRGGBB; GDI colours (COLORREF, 0x00BBGGRR) only in the GDI operations. Results are 0 on
// success, a platform result passed through, or one of the codes below.
#pragma once

#include "platform/types.h"
#include "torvik/Export.h"
#include "torvik/Rect.h"
#include "torvik/Tracked.h"

#include <iosfwd>

struct IDirectDrawSurface4;

// Library result codes of the drawing operations.
constexpr int TORVIK_NO_SURFACE = -1105;
constexpr int TORVIK_NOT_LOCKED = -1106;
constexpr int TORVIK_LOCKED = -1107;
constexpr int TORVIK_NO_DC = -1108;
constexpr int TORVIK_OUTSIDE_CLIP = -1109;
constexpr int TORVIK_STREAM_ENDED = -1112;
constexpr int TORVIK_NOT_24_BIT = -1113;
constexpr int TORVIK_SIZE_MISMATCH = -1116;
constexpr int TORVIK_CANNOT_OFFER = -1122;
constexpr int TORVIK_CLIPPED_AWAY = -1121;

// The clip rectangle that stands for the whole surface.
constexpr Rect TORVIK_WHOLE_SURFACE = {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFE, 0x7FFFFFFE};

// keyMode of the copies: 1 skips source pixels equal to the source's colour key, -1 does so
// only when the source's transparent flag is set, anything else (callers pass 0) copies all.

// A 16-bit picture that can be drawn on and copied from; its operations in slot order.
class TORVIK_API Drawable : public Tracked {
public:
    // 2-5: size, the last recorded result, and whether the surface was asked for in system memory.
    virtual int getWidth() = 0;
    virtual int getHeight() = 0;
    virtual int getLastResult() = 0;
    virtual int isInSystemMemory() = 0;

    // 6: fills the clip rectangle with `colour` by a hardware fill (unlocked surface).
    virtual int clear(unsigned short colour) = 0;
    // 7: scales srcRect of `src` (empty: all of it) onto the inclusive `dst`, clipped.
    virtual int stretchBlit(const Rect* dst, Drawable* src, const Rect* srcRect, int keyMode) = 0;
    // 8: copies the inclusive source rectangle (empty: all of `src`) to (x, y), clipped;
    // -1121 when nothing remains.
    virtual int blit(
        Drawable* src, int x, int y, int srcLeft, int srcTop, int srcRight, int srcBottom, int keyMode)
        = 0;
    // 9: unclipped scaled copy; an empty `dst` or srcRect stands for the whole surface.
    virtual int stretchBlitRaw(const Rect* dst, Drawable* src, const Rect* srcRect, int keyMode) = 0;
    // 10: unclipped fast copy; here `right` and `bottom` are exclusive.
    virtual int blitRaw(Drawable* src, int x, int y, int left, int top, int right, int bottom, int keyMode)
        = 0;
    // 11: mixes `src` into this surface over the top-left overlap of both, per channel
    // src * srcWeight + this * dstWeight, clamped; the two ints are not used. Returns 0.
    virtual int blend(Drawable* src, int unused1, int unused2, float srcWeight, float dstWeight) = 0;
    // 12: scales srcRect of `src` (empty: all) over the whole surface, in software when the
    // hardware cannot.
    virtual int stretchFrom(Drawable* src, const Rect* srcRect) = 0;
    // 13-15: this surface becomes `src` mirrored left-right, top-bottom, or rotated by
    // `degrees`; sizes must match (-1116).
    virtual int mirrorHorizontal(Drawable* src) = 0;
    virtual int mirrorVertical(Drawable* src) = 0;
    virtual int rotate(Drawable* src, int degrees) = 0;
    // 16: draws `text` at (x, y) with the screen's current font; the advance in pixels, or -1
    // when there is no font.
    virtual int print(int x, int y, const char* text, int noBackground) = 0;
    // 17: the surface, for use as a blit source; null while locked or while a device context
    // is open.
    virtual IDirectDrawSurface4* getSurface() = 0;

    // 18-20: the lock state; `lock` locks the whole surface (with rowTable also building the
    // row table), `unlock` ends it.
    virtual int isLocked() = 0;
    virtual int lock(int rowTable, int writeOnly) = 0;
    virtual int unlock() = 0;

    // 21-24 and 26 draw on the locked surface (-1106 otherwise), inside the clip rectangle;
    // every coordinate pair is inclusive and may come in either order.
    // 21: horizontal span; -1109 when y lies outside the clip rectangle.
    virtual int hLine(int y, int x1, int x2, unsigned short colour) = 0;
    // 22: vertical span; -1109 when x lies outside the clip rectangle.
    virtual int vLine(int x, int y1, int y2, unsigned short colour) = 0;
    // 23: line from (x1, y1) to (x2, y2), both ends drawn.
    virtual int line(int x1, int y1, int x2, int y2, unsigned short colour) = 0;
    // 24: outline of a rectangle.
    virtual int rectangle(int x1, int y1, int x2, int y2, unsigned short colour) = 0;
    // 25 (GDI): fills left..right-1, top..bottom-1 with black; the platform's nonzero success.
    virtual int gdiFillBlack(int left, int top, int right, int bottom) = 0;
    // 26: filled rectangle.
    virtual int fillRect(int x1, int y1, int x2, int y2, unsigned short colour) = 0;

    // 27-30: the clip rectangle. TORVIK_WHOLE_SURFACE sets it to the whole surface; any other
    // rectangle is stored as given (drawing never leaves the surface, whatever it holds).
    virtual int setClipRect(const Rect* clip) = 0;
    virtual Rect* getClipRectPtr() = 0;
    virtual int getClipRect(int* left, int* top, int* right, int* bottom) = 0;
    virtual int isInClipRect(int x, int y) = 0;

    // 31-33: the locked pixels: their address, the bytes from row to row, and row y
    // (null when unlocked or y is outside the surface).
    virtual void* getBits() = 0;
    virtual int getPitch() = 0;
    virtual unsigned short* getRow(int y) = 0;

    // 34-36: a GDI device context on the surface, with a 2-pixel white pen, the black brush and
    // the fixed-pitch font selected; the GDI operations 37-46 need it open (-1108 otherwise).
    virtual int beginGDI() = 0;
    virtual int endGDI() = 0;
    virtual HDC getDC() = 0;
    virtual int gdiSetPixel(int x, int y, COLORREF colour) = 0;
    virtual int gdiSetPixelRGB(int x, int y, int r, int g, int b) = 0;
    // The pixel as a COLORREF.
    virtual int gdiGetPixel(int x, int y) = 0;
    virtual int gdiEllipse(int left, int top, int right, int bottom) = 0;
    // A line with the current pen; the end point is not drawn.
    virtual int gdiLine(int x1, int y1, int x2, int y2) = 0;
    // A new solid pen, 2 pixels wide, in that colour.
    virtual int gdiSetPenColor(int r, int g, int b) = 0;
    virtual int gdiSetBackColor(int r, int g, int b) = 0;
    virtual int gdiText(int x, int y, COLORREF colour, const char* text) = 0;
    // Maximum character width and character height of the GDI font.
    virtual int gdiCharWidth() = 0;
    virtual int gdiCharHeight() = 0;

    // 47-49: 24-bit pixel data in (memory or stream) and the surface out as BMP or raw image
    // (-1112 when the stream fails, the image flushed out to it).
    virtual int loadPixels(const unsigned char* data, int size, int topDown, int padded) = 0;
    virtual int readPixels(std::istream& in, int topDown, int padded) = 0;
    virtual int writeImage(std::ostream& out, int asBMP) = 0;

    // 50-53: whether keyMode -1 copies use this surface's colour key, and the key itself
    // (initially 1); setColorKey also sets the surface's source colour key.
    virtual int getTransparent() = 0;
    virtual int setTransparent(int on) = 0;
    virtual int setColorKey(unsigned short key) = 0;
    virtual unsigned short getColorKey() = 0;

    // 54-56: colour conversion through the display's pixel format (0 before one exists).
    virtual unsigned short makeColor(unsigned long rgb) = 0;
    virtual unsigned short makeColor(int r, int g, int b) = 0;
    virtual unsigned long splitColor(unsigned short pixel) = 0;

protected:
    virtual ~Drawable() = default;
};

// The console screen's pixel for 8-bit red, green and blue; 0 when there is no console or it
// has no screen.
TORVIK_API unsigned short getColor(int r, int g, int b);
