// Device contexts: over surface pixels (opened by the DirectDraw stand-in) or memory contexts
// drawing into a selected bitmap; selection of objects and the context's state.
#include "gdi/Objects.h"

#include "host/Fault.h"

#include <cstdlib>
#include <new>

namespace platform::gdi {

namespace {

// Creates device contexts, selects objects into them and keeps their drawing state. Both creation
// paths fill in a DeviceContext, pass it through withDefaults and let adoptContext turn it into an
// HDC; the other calls get back to the object with context(handle) and fail when that yields null.
// A context over a surface keeps the target it was opened with, while the target of a memory
// context follows its selected bitmap. Selections are counted on the objects themselves, and
// SelectObject relies on that count to keep a bitmap out of two contexts.
DeviceContext* withDefaults(DeviceContext* dc)
{
    dc->pen = stockPen(BLACK_PEN);
    dc->brush = stockBrush(WHITE_BRUSH);
    dc->font = stockFont(SYSTEM_FONT);
    for (Object* o :
        {static_cast<Object*>(dc->pen), static_cast<Object*>(dc->brush), static_cast<Object*>(dc->font)})
        if (o)
            ++o->selections;
    return dc;
}

}  // namespace

HDC openSurfaceDC(const RenderTarget& target)
{
    auto* dc = new (std::nothrow) DeviceContext;
    if (!dc)
        return nullptr;
    dc->target = target;
    return adoptContext(withDefaults(dc));
}

// Takes the handle straight to dropContext, without the memory test by which DeleteDC turns
// surface contexts away.
void closeSurfaceDC(HDC dc) { dropContext(dc); }

}  // namespace platform::gdi

using namespace platform::gdi;

HDC CreateCompatibleDC(HDC)
{
    // An injected failure returns before anything is allocated or counted, so there is nothing to
    // undo.
    if (HRESULT injected = platform::fault::take("CreateCompatibleDC"); injected != S_OK)
        return nullptr;
    auto* dc = new (std::nothrow) DeviceContext;
    if (!dc)
        return nullptr;
    dc->memory = true;
    dc->bitmap = defaultBitmap();
    // The default bitmap is counted like any other selection, because SelectObject takes one off
    // when it is replaced.
    ++dc->bitmap->selections;
    dc->target = targetOf(*dc->bitmap);
    return adoptContext(withDefaults(dc));
}

BOOL DeleteDC(HDC handle)
{
    DeviceContext* dc = context(handle);
    if (!dc || !dc->memory)
        return FALSE;
    dropContext(handle);
    return TRUE;
}

int GetDeviceCaps(HDC handle, int index)
{
    DeviceContext* dc = context(handle);
    if (!dc)
        return 0;
    switch (index) {
    case LOGPIXELSX:
    case LOGPIXELSY:
        return 96;
    case BITSPIXEL:
        // Depth and size come from the current target, so for a memory context they change with
        // the selected bitmap.
        return dc->target.bytesPerPixel * 8;
    case PLANES:
        return 1;
    case HORZRES:
        return dc->target.width;
    case VERTRES:
        return dc->target.height;
    default:
        return 0;
    }
}

HGDIOBJ SelectObject(HDC handle, HGDIOBJ object)
{
    DeviceContext* dc = context(handle);
    Object* o = lookup(object);
    if (!dc || !o)
        return nullptr;
    Object* previous = nullptr;
    switch (o->kind) {
    case Kind::Pen:
        previous = dc->pen;
        dc->pen = static_cast<Pen*>(o);
        break;
    case Kind::Brush:
        previous = dc->brush;
        dc->brush = static_cast<Brush*>(o);
        break;
    case Kind::Font:
        previous = dc->font;
        dc->font = static_cast<Font*>(o);
        break;
    case Kind::Bitmap: {
        // Bitmaps go into memory contexts only, and into one at a time.
        auto* bitmap = static_cast<Bitmap*>(o);
        // Reselecting the context's own bitmap passes, and stock bitmaps may sit in several
        // contexts. Refusal comes before any count or pointer has changed.
        if (!dc->memory || (bitmap->selections > 0 && bitmap != dc->bitmap && !bitmap->stock))
            return nullptr;
        previous = dc->bitmap;
        dc->bitmap = bitmap;
        // The target has to change together with the bitmap, or the context would still describe
        // the old one.
        dc->target = targetOf(*bitmap);
        break;
    }
    }
    // Counting up before down leaves the total unchanged when an object replaces itself, without
    // dipping to zero on the way.
    ++o->selections;
    if (previous)
        --previous->selections;
    return previous;
}

int SetBkMode(HDC handle, int mode)
{
    DeviceContext* dc = context(handle);
    // Zero reports failure, and an unknown mode leaves the current one in place.
    if (!dc || (mode != TRANSPARENT && mode != OPAQUE))
        return 0;
    int previous = dc->backgroundMode;
    dc->backgroundMode = mode;
    return previous;
}

COLORREF SetBkColor(HDC handle, COLORREF color)
{
    DeviceContext* dc = context(handle);
    if (!dc)
        return CLR_INVALID;
    COLORREF previous = dc->background;
    // Clearing the top byte also means a stored colour can never equal CLR_INVALID, the failure
    // result.
    dc->background = color & 0x00FFFFFF;
    return previous;
}

COLORREF SetTextColor(HDC handle, COLORREF color)
{
    DeviceContext* dc = context(handle);
    if (!dc)
        return CLR_INVALID;
    COLORREF previous = dc->text;
    dc->text = color & 0x00FFFFFF;
    return previous;
}

int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    // The 64-bit product cannot overflow: the largest magnitude is 2^62, which leaves room for
    // adding half the divisor.
    long long product = static_cast<long long>(a) * b;
    long long half = std::llabs(static_cast<long long>(c)) / 2;
    // Rounds half away from zero, as the platform does.
    long long q = ((product < 0) != (c < 0)) ? (product - ((product < 0) ? half : -half)) / c
                                             : (product + ((product < 0) ? -half : half)) / c;
    // A quotient outside 32 bits gives -1, as a zero divisor does; -1 can also be a genuine
    // result.
    if (q > 0x7FFFFFFF || q < -0x7FFFFFFFLL - 1)
        return -1;
    return static_cast<int>(q);
}
