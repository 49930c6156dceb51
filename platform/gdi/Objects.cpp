// The GDI object registry, stock objects, and the object functions of gdi.h.
#include "gdi/Objects.h"

#include "gdi/Fonts.h"
#include "host/Fault.h"

#include <cstring>
#include <mutex>
#include <new>
#include <unordered_set>

namespace platform::gdi {

namespace {

// Guards the two live sets. The functions here hold it just for the set operation itself; it isn't
// recursive, so none of them may be called with it held.
std::mutex& registryLock()
{
    static std::mutex guard;
    return guard;
}

// Addresses of the live objects. Being a function-local static, the set is built on first use,
// whatever the order in which files initialise.
std::unordered_set<Object*>& objects()
{
    static std::unordered_set<Object*> live;
    return live;
}

std::unordered_set<DeviceContext*>& contexts()
{
    static std::unordered_set<DeviceContext*> live;
    return live;
}

// Marks the object before adopt makes it reachable, so no lookup can find a stock object that
// DeleteObject would still delete.
template <typename T> T* makeStock(T* object)
{
    object->stock = true;
    adopt(object);
    return object;
}

}  // namespace

// Compares the address with the live set and doesn't read through it, so a stale handle yields
// null. The lock ends on return: the pointer is good until someone deletes the object.
Object* lookup(HGDIOBJ handle)
{
    std::lock_guard<std::mutex> guard(registryLock());
    auto* o = static_cast<Object*>(handle);
    return objects().count(o) ? o : nullptr;
}

// Removes the entry but doesn't free the object; that is left to the caller.
void forget(Object* object)
{
    std::lock_guard<std::mutex> guard(registryLock());
    objects().erase(object);
}

// The handle is the object's own address. From here on the object is reached through lookup and
// freed through DeleteObject.
HGDIOBJ adopt(Object* object)
{
    std::lock_guard<std::mutex> guard(registryLock());
    objects().insert(object);
    return object;
}

DeviceContext* context(HDC dc)
{
    std::lock_guard<std::mutex> guard(registryLock());
    auto* c = reinterpret_cast<DeviceContext*>(dc);
    return contexts().count(c) ? c : nullptr;
}

// The registry takes the context over; dropContext deletes it.
HDC adoptContext(DeviceContext* dc)
{
    std::lock_guard<std::mutex> guard(registryLock());
    contexts().insert(dc);
    return reinterpret_cast<HDC>(dc);
}

// Ends a context: out of the live set first, then its selections released, then deleted. Without
// the release, DeleteObject would go on refusing the objects it had selected.
void dropContext(HDC dc)
{
    auto* c = reinterpret_cast<DeviceContext*>(dc);
    {
        std::lock_guard<std::mutex> guard(registryLock());
        // Whoever erases the entry does the cleanup, so a second call with the same handle returns
        // here instead of deleting twice.
        if (!contexts().erase(c))
            return;
    }
    for (Object* o : {static_cast<Object*>(c->pen), static_cast<Object*>(c->brush),
             static_cast<Object*>(c->font), static_cast<Object*>(c->bitmap)})
        if (o)
            --o->selections;
    delete c;
}

// Describes the bitmap's own memory without copying, so the target holds only while the bitmap
// lives and its pixels aren't reallocated. Rows have no padding: a width of 10 gives a pitch of 40
// bytes.
RenderTarget targetOf(Bitmap& bitmap)
{
    RenderTarget target;
    target.bits = reinterpret_cast<uint8_t*>(bitmap.pixels.data());
    target.width = bitmap.width;
    target.height = bitmap.height;
    target.pitch = bitmap.width * 4;
    target.bytesPerPixel = 4;
    target.redMask = 0x00FF0000;
    target.greenMask = 0x0000FF00;
    target.blueMask = 0x000000FF;
    return target;
}

// Gives null for a width or height of zero or less. The result is already adopted, so a caller
// that abandons it must use DeleteObject.
HBITMAP createBitmap(int width, int height)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    auto* bitmap = new (std::nothrow) Bitmap;
    if (!bitmap)
        return nullptr;
    bitmap->width = width;
    bitmap->height = height;
    try {
        // The cast makes the product a size_t: 50000 by 50000 is 2.5 billion pixels, more than an
        // int holds.
        bitmap->pixels.assign(static_cast<size_t>(width) * height, 0);
    } catch (const std::bad_alloc&) {
        delete bitmap;
        return nullptr;
    }
    return static_cast<HBITMAP>(adopt(bitmap));
}

Bitmap* bitmapOf(HBITMAP handle) { return lookupAs<Bitmap>(handle, Kind::Bitmap); }

// The first call builds all three pens, whatever the index, and they last until the process ends.
// An index that isn't a pen gives null, which GetStockObject relies on to try the next kind.
Pen* stockPen(int index)
{
    static Pen* white = [] {
        auto* p = new Pen;
        p->color = 0x00FFFFFF;
        return makeStock(p);
    }();
    // A new Pen is already solid, black and one pixel wide.
    static Pen* black = makeStock(new Pen);
    static Pen* none = [] {
        auto* p = new Pen;
        p->style = PS_NULL;
        return makeStock(p);
    }();
    switch (index) {
    case WHITE_PEN:
        return white;
    case BLACK_PEN:
        return black;
    case NULL_PEN:
        return none;
    default:
        return nullptr;
    }
}

// The position in the array is the stock index, so the colours must stay in the order of the
// constants, white to black, with the hollow brush last. call_once keeps two threads from building
// the set twice.
Brush* stockBrush(int index)
{
    static Brush* brushes[6] = {};
    static std::once_flag once;
    std::call_once(once, [] {
        const COLORREF colours[5] = {0x00FFFFFF, 0x00C0C0C0, 0x00808080, 0x00404040, 0};
        for (int i = 0; i < 5; ++i) {
            auto* b = new Brush;
            b->color = colours[i];
            brushes[i] = makeStock(b);
        }
        auto* hollow = new Brush;
        hollow->hollow = true;
        brushes[NULL_BRUSH] = makeStock(hollow);
    });
    return index >= 0 && index <= NULL_BRUSH ? brushes[index] : nullptr;
}

// Both fonts are made on the first call. Unlike CreateFontIndirectA, this keeps a font for which
// no typeface was found; such a font draws nothing.
Font* stockFont(int index)
{
    static Font* fixed = makeStock(makeFont(fixedFontDescription()));
    static Font* variable = makeStock(makeFont(variableFontDescription()));
    switch (index) {
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
        return fixed;
    case ANSI_VAR_FONT:
    case SYSTEM_FONT:
    case DEFAULT_GUI_FONT:
        return variable;
    default:
        return nullptr;
    }
}

// A single black pixel, made once and shared. Being stock, it survives DeleteObject.
Bitmap* defaultBitmap()
{
    static Bitmap* bitmap = [] {
        auto* b = new Bitmap;
        b->width = b->height = 1;
        b->pixels.assign(1, 0);
        return makeStock(b);
    }();
    return bitmap;
}

}  // namespace platform::gdi

using namespace platform::gdi;

// Tries the kinds in turn, which works because pens, brushes and fonts have separate index
// numbers.
HGDIOBJ GetStockObject(int index)
{
    if (Pen* p = stockPen(index))
        return p;
    if (Brush* b = stockBrush(index))
        return b;
    if (Font* f = stockFont(index))
        return f;
    return nullptr;
}

// Styles other than solid and null are refused. A width below 1 becomes 1, and the top byte of the
// colour is dropped.
HPEN CreatePen(int style, int width, COLORREF color)
{
    if (style != PS_SOLID && style != PS_NULL)
        return nullptr;
    auto* pen = new (std::nothrow) Pen;
    if (!pen)
        return nullptr;
    pen->style = style;
    pen->width = width < 1 ? 1 : width;
    pen->color = color & 0x00FFFFFF;
    return static_cast<HPEN>(adopt(pen));
}

HBRUSH CreateSolidBrush(COLORREF color)
{
    auto* brush = new (std::nothrow) Brush;
    if (!brush)
        return nullptr;
    brush->color = color & 0x00FFFFFF;
    return static_cast<HBRUSH>(adopt(brush));
}

// Stock objects report success but stay alive, since their pointers are shared for the whole run.
BOOL DeleteObject(HGDIOBJ handle)
{
    Object* o = lookup(handle);
    if (!o)
        return FALSE;
    if (o->stock)
        return TRUE;
    // An object still selected into a context stays until it is selected out.
    if (o->selections > 0)
        return FALSE;
    // The handle leaves the live set before the memory goes, so no lookup can return a freed
    // object.
    forget(o);
    delete o;
    return TRUE;
}

// With a null buffer it returns the size needed. A buffer that is too small gets 0 and no partial
// copy.
int GetObjectA(HGDIOBJ handle, int size, LPVOID buffer)
{
    Object* o = lookup(handle);
    if (!o)
        return 0;
    switch (o->kind) {
    case Kind::Bitmap: {
        auto* b = static_cast<Bitmap*>(o);
        if (!buffer)
            return static_cast<int>(sizeof(BITMAP));
        if (size < static_cast<int>(sizeof(BITMAP)))
            return 0;
        // The last field points at the live pixels, not a copy, so writes through it change the
        // bitmap. Rows are width * 4 bytes, top row first.
        BITMAP info{0, b->width, b->height, b->width * 4, 1, 32, b->pixels.data()};
        std::memcpy(buffer, &info, sizeof info);
        return static_cast<int>(sizeof info);
    }
    case Kind::Font: {
        auto* f = static_cast<Font*>(o);
        if (!buffer)
            return static_cast<int>(sizeof(LOGFONTA));
        if (size < static_cast<int>(sizeof(LOGFONTA)))
            return 0;
        std::memcpy(buffer, &f->logFont, sizeof(LOGFONTA));
        return static_cast<int>(sizeof(LOGFONTA));
    }
    // Pens and brushes have no description here and give 0, like an unknown handle.
    default:
        return 0;
    }
}
