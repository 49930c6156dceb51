// TextureSurface: creation with its level count, the level cursor, keys on every level, the
// mipmaps by repeated halving, and newTexture.
#include "gfx3d/TextureSurface.h"

#include "core/Tracking.h"
#include "gfx2d/Display.h"
#include "gfx2d/ScreenDisplay.h"
#include "gfx3d/Screen3DImpl.h"
#include "torvik/Bitmaps.h"
#include "torvik/Report.h"

#include <new>

namespace {

// Asked for the whole chain, a texture gets at most this many levels.
constexpr int wholeChain = 1000;
constexpr DWORD textureFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_CKSRCBLT | DDSD_TEXTURESTAGE;

// Whole source rectangles for blit: right below left.
void copyWhole(Drawable& to, Drawable* from) { to.blit(from, 0, 0, 0, 0, -1, -1, -1); }

}  // namespace

// Counts the levels a texture really gets: the request, cut short once either side reaches 1. For
// 64x16 and -1, m is 1000 and n starts at 999; four halvings lead to 4x1 and leave n at 995, so
// the result is 5. A request for 3 levels of 256x256 uses up n and gives 3. Zero or a negative
// other than -1 gives 0, a surface without a mipmap chain.
int TextureSurface::levelsFor(int width, int height, int mipLevels)
{
    if (mipLevels != -1 && mipLevels <= 0)
        return 0;
    int m = mipLevels == -1 ? wholeChain : mipLevels;
    int n = m - 1, w = width, h = height;
    while (n > 0 && w > 1 && h > 1) {
        --n;
        w >>= 1;
        h >>= 1;
    }
    return m - n;
}

TextureSurface::TextureSurface(DisplayScreen& screen, int software, int width, int height, int mipLevels)
    : Bitmap(width, height, software)
    , levelCount(levelsFor(width, height, mipLevels))
    , fullWidth(width)
    , fullHeight(height)
{
    createDesc.dwSize = DDSURFACEDESC2_SIZE;
    // The screen's 16-bit format, as every bitmap has: on a desktop of another depth the
    // display's own format would give a texture the 2D layer and the device cannot use.
    createDesc.dwFlags = textureFlags | DDSD_PIXELFORMAT;
    createDesc.ddpfPixelFormat = screen.getSurfacePixelFormat();
    createDesc.dwWidth = DWORD(width);
    createDesc.dwHeight = DWORD(height);
    createDesc.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
    // Direct3D manages the texture's video memory and can restore it from a system memory copy,
    // which is what lets Screen3DImpl::evictTextures drop it.
    createDesc.ddsCaps.dwCaps2 = DDSCAPS2_TEXTUREMANAGE;
    if (levelCount > 0) {
        createDesc.dwFlags |= DDSD_MIPMAPCOUNT;
        createDesc.dwMipMapCount = DWORD(levelCount);
        createDesc.ddsCaps.dwCaps |= DDSCAPS_MIPMAP | DDSCAPS_COMPLEX;
    }
    lastResult = screen.getDirectDraw()->CreateSurface(&createDesc, &surface, nullptr);
    if (FAILED(lastResult)) {
        surface = nullptr;
        return;
    }
    // Two references from here on: surface is the cursor that setLevel and nextLevel release and
    // replace, while topSurface keeps the top level, and with it the chain, alive.
    topSurface = surface;
    topSurface->AddRef();
    ReportInfo("Created Texture Surface.", 1);
    initPixelFormat();
    lastResult = surface->QueryInterface(IID_IDirect3DTexture2, reinterpret_cast<void**>(&d3dTexture));
    if (FAILED(lastResult)) {
        d3dTexture = nullptr;
        // The cursor's reference is given up here; topSurface keeps its own until the destructor.
        surface->Release();
        surface = nullptr;
    }
}

TextureSurface::~TextureSurface()
{
    // The screen is asked afresh: a texture may outlive its console.
    if (Screen3DImpl* screen3D = currentScreen3D())
        screen3D->forgetTexture(this);
    // An open device context or lock must end while the surface still exists, so both come before
    // the releases.
    if (dc)
        endGDI();
    if (locked)
        unlock();
    if (d3dTexture)
        d3dTexture->Release();
    if (surface) {
        surface->Release();
        surface = nullptr;
    }
    if (topSurface)
        topSurface->Release();
}

IDirect3DTexture2* TextureSurface::getD3DTexture() { return d3dTexture; }
int TextureSurface::getLevel() { return currentLevel; }
int TextureSurface::getLevelCount() { return levelCount; }

void TextureSurface::resetClip() { setClipRect(&TORVIK_WHOLE_SURFACE); }

// Attached surfaces lead from a level to the next smaller one, so a move in either direction
// starts again at the top and steps down.
int TextureSurface::setLevel(int level)
{
    if (levelCount == 0 || level == currentLevel)
        return 0;
    if (busy())
        return TORVIK_LOCKED;
    // Too high a level means the smallest one: 9 on a texture of five levels becomes 4. A negative
    // level ends at the top, as the stepping loop does not run.
    if (level >= levelCount)
        level = levelCount - 1;
    if (surface)
        surface->Release();
    surface = topSurface;
    surface->AddRef();
    width = fullWidth;
    height = fullHeight;
    currentLevel = 0;
    resetClip();
    for (int k = 0; k < level; ++k)
        nextLevel();
    return 0;
}

int TextureSurface::nextLevel()
{
    if (busy())
        return TORVIK_LOCKED;
    // The non-zero result at the last level is what ends the loop in setColorKey.
    if (currentLevel >= levelCount - 1 || !surface)
        return -1;
    DDSCAPS2 caps{};
    caps.dwCaps = DDSCAPS_TEXTURE | DDSCAPS_MIPMAP;
    IDirectDrawSurface4* attached = nullptr;
    HRESULT result = surface->GetAttachedSurface(&caps, &attached);
    if (FAILED(result))
        return result;
    // GetAttachedSurface has already added a reference to the new level, so it is taken over
    // without AddRef. The old one is released only after that call succeeded, so a failure leaves
    // the cursor where it was.
    surface->Release();
    surface = attached;
    ++currentLevel;
    // Halving matches levelsFor, which stops at a side of 1, so neither side reaches 0.
    width /= 2;
    height /= 2;
    resetClip();
    return 0;
}

int TextureSurface::setColorKey(unsigned short key)
{
    int remembered = currentLevel;
    setLevel(0);
    // The body runs before the first step, so a texture with a level count of 0 still gets the key
    // on its one surface.
    do
        Bitmap::setColorKey(key);
    while (nextLevel() == 0);
    setLevel(remembered);
    return 0;
}

int TextureSurface::buildMipmaps()
{
    if (levelCount < 2)
        return 0;
    setLevel(0);
    Drawable* work = newBitmap(width, height, 1);
    // Out of memory: the smaller levels stay as they are.
    if (!work)
        return 0;
    copyWhole(*work, this);
    // Rectangle edges are inclusive, so a width of 64 is 0 to 63. The work bitmap keeps its full
    // size while r marks the part holding the latest level: after the first pass over 64x64, r
    // covers 0 to 31 both ways.
    Rect r{0, 0, width - 1, height - 1};
    for (int level = 1; level < levelCount; ++level) {
        int w = (r.right - r.left + 1) / 2, h = (r.bottom - r.top + 1) / 2;
        Drawable* half = newBitmap(w, h, 1);
        if (!half)
            break;
        half->stretchFrom(work, &r);
        r.right = w - 1;
        r.bottom = h - 1;
        // The cursor must move before the copy, so that the halved picture lands in the level of
        // its own size.
        nextLevel();
        copyWhole(*this, half);
        // The next pass halves this picture and not the full one, so the cost falls with the
        // level.
        copyWhole(*work, half);
        half->release();
    }
    work->release();
    return 0;
}

Texture* newTexture(int width, int height, int mipLevels, int /* reserved */)
{
    Screen3DImpl* screen3D = currentScreen3D();
    // The cast gives null when the current display screen is of another kind, and then no texture
    // is made.
    auto* screen = dynamic_cast<DisplayScreen*>(displayScreen());
    if (!screen3D || !screen || width <= 0 || height <= 0)
        return nullptr;
    auto* texture
        = new (std::nothrow) TextureSurface(*screen, screen3D->isSoftware(), width, height, mipLevels);
    return registeredIfMade(texture);
}
