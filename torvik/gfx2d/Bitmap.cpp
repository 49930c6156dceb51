// Bitmap's state and its plain operations: size, results, clip rectangle, colour key, colour
// conversion, the pixel-format initialisation and the release protocol.
#include "gfx2d/Bitmap.h"

#include "core/Tracking.h"
#include "gfx2d/Display.h"
#include "gfx2d/PixelFormats.h"

#include <algorithm>

Bitmap::Bitmap(int w, int h, int flags)
    : systemMemory(flags & 1)
    , width(w)
    , height(h)
{
    setClipRect(&TORVIK_WHOLE_SURFACE);
}

Bitmap::~Bitmap()
{
    if (dc)
        endGDI();
    if (locked)
        unlock();
    if (surface)
        surface->Release();
}

int Bitmap::release()
{
    if (unregisterInterface(this) == 0)
        delete this;
    return 0;
}

namespace {

// The last column or row of a side; -1 (nothing) for a size no surface can have, which a
// bitmap whose surface the platform refused may carry.
int lastIndex(int size) { return size > 0 ? size - 1 : -1; }

}  // namespace

const char* Bitmap::getTypeName() { return "Bitmap"; }
int Bitmap::getWidth() { return width; }
int Bitmap::getHeight() { return height; }
int Bitmap::getLastResult() { return lastResult; }
int Bitmap::isInSystemMemory() { return systemMemory; }

IDirectDrawSurface4* Bitmap::getSurface() { return locked || dc ? nullptr : surface; }

int Bitmap::setClipRect(const Rect* r)
{
    const Rect& w = TORVIK_WHOLE_SURFACE;
    if (r->left == w.left && r->top == w.top && r->right == w.right && r->bottom == w.bottom)
        clip = {0, 0, lastIndex(width), lastIndex(height)};
    else
        clip = *r;
    return 0;
}

Rect* Bitmap::getClipRectPtr() { return &clip; }

int Bitmap::getClipRect(int* left, int* top, int* right, int* bottom)
{
    *left = clip.left;
    *top = clip.top;
    *right = clip.right;
    *bottom = clip.bottom;
    return 0;
}

int Bitmap::isInClipRect(int x, int y)
{
    return clip.left <= x && x <= clip.right && clip.top <= y && y <= clip.bottom ? 1 : 0;
}

Rect Bitmap::surfaceClip() const
{
    return {std::max(clip.left, 0), std::max(clip.top, 0), std::min(clip.right, lastIndex(width)),
        std::min(clip.bottom, lastIndex(height))};
}

int Bitmap::getTransparent() { return transparent; }

int Bitmap::setTransparent(int on)
{
    transparent = on;
    return 0;
}

int Bitmap::setColorKey(unsigned short key)
{
    colorKey = key;
    if (!surface)
        return 0;
    DDCOLORKEY ck{key, key};
    lastResult = surface->SetColorKey(DDCKEY_SRCBLT, &ck);
    return lastResult;
}

unsigned short Bitmap::getColorKey() { return colorKey; }

// Before the display has a format there is nothing to convert with: the conversions answer 0
// rather than fail.
unsigned short Bitmap::makeColor(unsigned long rgb)
{
    return makeColor(int((rgb >> 16) & 0xFF), int((rgb >> 8) & 0xFF), int(rgb & 0xFF));
}

unsigned short Bitmap::makeColor(int r, int g, int b)
{
    return pixelFormat ? pixelFormat->makeColor(r, g, b) : 0;
}

unsigned long Bitmap::splitColor(unsigned short pixel)
{
    return pixelFormat ? pixelFormat->splitColor(pixel) : 0;
}

int Bitmap::initPixelFormat()
{
    if (!surface)
        return -1;
    setColorKey(1);
    DDSURFACEDESC2 desc{};
    desc.dwSize = DDSURFACEDESC2_SIZE;
    lastResult = surface->GetSurfaceDesc(&desc);
    if (FAILED(lastResult))
        return lastResult;
    if (!consoleExists())
        return 0;
    Bitmap* screen = displayScreen();
    if (screen && screen->pixelFormat) {
        pixelFormat = screen->pixelFormat;
        return 0;
    }
    // The display's first surface: its masks fix the layout for every surface after it.
    const DDPIXELFORMAT& pf = desc.ddpfPixelFormat;
    pixelFormat.reset(newPixelFormat(pf.dwRBitMask, pf.dwGBitMask, pf.dwBBitMask));
    if (screen)
        screen->pixelFormat = pixelFormat;
    if (screen && displayFormatCode())
        *displayFormatCode() = pixelFormatCode(pf.dwRBitMask, pf.dwGBitMask, pf.dwBBitMask);
    return 0;
}
