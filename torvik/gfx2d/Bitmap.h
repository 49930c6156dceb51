// Bitmap: the one implementation of Drawable, over one DirectDraw surface. The classes callers
// receive (memory bitmaps, screens, textures) derive from it and only make the surface; then
// they run initPixelFormat once. Stands on the DirectDraw and GDI stand-ins, the display's
// shared PixelFormat and the reporting functions.
#pragma once

#include "platform/ddraw.h"
#include "platform/gdi.h"
#include "torvik/Drawable.h"
#include "torvik/PixelFormat.h"

#include <memory>
#include <vector>

class Bitmap : public virtual Drawable {
public:
    // A bitmap of the given size with no surface yet; bit 0 of `flags` asks for system memory.
    Bitmap(int width, int height, int flags);
    // Closes an open device context, unlocks, and releases the surface.
    virtual ~Bitmap();

    int release() override;
    const char* getTypeName() override;
    int getWidth() override;
    int getHeight() override;
    int getLastResult() override;
    int isInSystemMemory() override;
    int clear(unsigned short colour) override;
    int stretchBlit(const Rect* dst, Drawable* src, const Rect* srcRect, int keyMode) override;
    int blit(Drawable* src, int x, int y, int srcLeft, int srcTop, int srcRight, int srcBottom,
        int keyMode) override;
    int stretchBlitRaw(const Rect* dst, Drawable* src, const Rect* srcRect, int keyMode) override;
    int blitRaw(Drawable* src, int x, int y, int left, int top, int right, int bottom, int keyMode) override;
    int blend(Drawable* src, int unused1, int unused2, float srcWeight, float dstWeight) override;
    int stretchFrom(Drawable* src, const Rect* srcRect) override;
    int mirrorHorizontal(Drawable* src) override;
    int mirrorVertical(Drawable* src) override;
    int rotate(Drawable* src, int degrees) override;
    int print(int x, int y, const char* text, int noBackground) override;
    IDirectDrawSurface4* getSurface() override;
    int isLocked() override;
    int lock(int rowTable, int writeOnly) override;
    int unlock() override;
    int hLine(int y, int x1, int x2, unsigned short colour) override;
    int vLine(int x, int y1, int y2, unsigned short colour) override;
    int line(int x1, int y1, int x2, int y2, unsigned short colour) override;
    int rectangle(int x1, int y1, int x2, int y2, unsigned short colour) override;
    int gdiFillBlack(int left, int top, int right, int bottom) override;
    int fillRect(int x1, int y1, int x2, int y2, unsigned short colour) override;
    int setClipRect(const Rect* clip) override;
    Rect* getClipRectPtr() override;
    int getClipRect(int* left, int* top, int* right, int* bottom) override;
    int isInClipRect(int x, int y) override;
    void* getBits() override;
    int getPitch() override;
    unsigned short* getRow(int y) override;
    int beginGDI() override;
    int endGDI() override;
    HDC getDC() override;
    int gdiSetPixel(int x, int y, COLORREF colour) override;
    int gdiSetPixelRGB(int x, int y, int r, int g, int b) override;
    int gdiGetPixel(int x, int y) override;
    int gdiEllipse(int left, int top, int right, int bottom) override;
    int gdiLine(int x1, int y1, int x2, int y2) override;
    int gdiSetPenColor(int r, int g, int b) override;
    int gdiSetBackColor(int r, int g, int b) override;
    int gdiText(int x, int y, COLORREF colour, const char* text) override;
    int gdiCharWidth() override;
    int gdiCharHeight() override;
    int loadPixels(const unsigned char* data, int size, int topDown, int padded) override;
    int readPixels(std::istream& in, int topDown, int padded) override;
    int writeImage(std::ostream& out, int asBMP) override;
    int getTransparent() override;
    int setTransparent(int on) override;
    int setColorKey(unsigned short key) override;
    unsigned short getColorKey() override;
    unsigned short makeColor(unsigned long rgb) override;
    unsigned short makeColor(int r, int g, int b) override;
    unsigned long splitColor(unsigned short pixel) override;

    // The pixel-format initialisation, run once right after the surface exists: source colour
    // key 1, the surface description, and the display's shared PixelFormat (made from the
    // surface's masks by the display's first surface). -1 without surface.
    int initPixelFormat();

    // The display's shared format (null before one exists); the screen hands it on.
    PixelFormat* getPixelFormat() const { return pixelFormat.get(); }

protected:
    // The clip rectangle cut to the surface: what drawing may touch.
    Rect surfaceClip() const;
    // Row y of the locked surface (no checks).
    unsigned short* rowAt(int y) const;

    // Restores the surfaces after DDERR_SURFACELOST and repeats `call` once when every
    // restore succeeded; the final result is stored in lastResult.
    template <class Call>
    HRESULT retryIfLost(Call call, IDirectDrawSurface4* source, IDirectDrawSurface4* own);

    // The copies between two drawables: whether keyMode asks for the source's colour key.
    static bool keyed(Drawable* src, int keyMode);

    // The software scale of source rectangle `s` over the whole surface.
    int softwareScale(Drawable* src, const Rect& s);
    // Mirror (mode 0 left-right, 1 top-bottom) or rotation (mode 2) by the hardware, falling
    // back to softwareMirror when the platform has no mirroring hardware.
    int mirrorOrRotate(Drawable* src, int mode, int degrees);
    int softwareMirror(Drawable* src, int mode, int degrees);

    IDirectDrawSurface4* surface = nullptr;
    DDSURFACEDESC2 lockDesc{};
    int systemMemory;
    int locked = 0;
    int lockedPitch = 0;
    int width;
    int height;
    int transparent = 1;
    unsigned short colorKey = 1;
    HDC dc = nullptr;
    HGDIOBJ savedPen = nullptr;
    HGDIOBJ savedBrush = nullptr;
    HGDIOBJ savedFont = nullptr;
    TEXTMETRICA textMetrics{};
    int lastResult = 0;
    Rect clip{};
    std::vector<unsigned short*> rowTable;
    // Shared by the screen and every drawable made after it, so that it lasts as long as the
    // last of them: a bitmap may outlive the screen and the console.
    std::shared_ptr<PixelFormat> pixelFormat;
};

template <class Call>
HRESULT Bitmap::retryIfLost(Call call, IDirectDrawSurface4* source, IDirectDrawSurface4* own)
{
    HRESULT result = call();
    if (result == DDERR_SURFACELOST) {
        bool restored = true;
        if (source && FAILED(source->Restore()))
            restored = false;
        if (own && FAILED(own->Restore()))
            restored = false;
        if (restored)
            result = call();
    }
    lastResult = result;
    return result;
}
