// GDI objects of the stand-in: pens, brushes, fonts and bitmaps behind handles, and the device
// contexts that select them. Every handle is checked against the live set, so a stale or
// foreign handle fails cleanly instead of being dereferenced.
#pragma once

#include "gdi/SurfaceDC.h"
#include "platform/gdi.h"

#include <memory>
#include <vector>

namespace platform::gdi {

struct Face;

enum class Kind { Pen, Brush, Font, Bitmap };

struct Object {
    explicit Object(Kind k)
        : kind(k)
    {
    }
    virtual ~Object() = default;
    Kind kind;
    bool stock = false;
    int selections = 0;  // device contexts it is selected into
};

struct Pen : Object {
    Pen()
        : Object(Kind::Pen)
    {
    }
    int style = PS_SOLID;
    int width = 1;
    COLORREF color = 0;
};

struct Brush : Object {
    Brush()
        : Object(Kind::Brush)
    {
    }
    bool hollow = false;
    COLORREF color = 0;
};

struct Font : Object {
    Font()
        : Object(Kind::Font)
    {
    }
    LOGFONTA logFont{};
    std::shared_ptr<Face> face;  // null: a font that draws nothing
    int ppem = 0;  // em height in pixels
    int ascent = 0, descent = 0;
};

// Pixels as 0x00RRGGBB, top row first.
struct Bitmap : Object {
    Bitmap()
        : Object(Kind::Bitmap)
    {
    }
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
};

struct DeviceContext {
    RenderTarget target;
    bool memory = false;
    Bitmap* bitmap = nullptr;  // memory contexts: the selected bitmap
    Pen* pen = nullptr;
    Brush* brush = nullptr;
    Font* font = nullptr;
    int backgroundMode = OPAQUE;
    COLORREF background = 0x00FFFFFF;
    COLORREF text = 0;
    POINT position{0, 0};
};

// The live object behind a handle, or null.
Object* lookup(HGDIOBJ handle);
template <typename T> T* lookupAs(HGDIOBJ handle, Kind kind)
{
    Object* o = lookup(handle);
    return o && o->kind == kind ? static_cast<T*>(o) : nullptr;
}
// Adds a new object to the live set and returns its handle.
HGDIOBJ adopt(Object* object);
// Takes an object out of the live set (before it is deleted).
void forget(Object* object);

// The live device context behind a handle, or null.
DeviceContext* context(HDC dc);
HDC adoptContext(DeviceContext* dc);
void dropContext(HDC dc);

// A bitmap of the given size, black; for image loaders. Null when memory runs out.
HBITMAP createBitmap(int width, int height);
Bitmap* bitmapOf(HBITMAP handle);

// The target a bitmap's pixels make.
RenderTarget targetOf(Bitmap& bitmap);

Pen* stockPen(int index);
Brush* stockBrush(int index);
Font* stockFont(int index);
Bitmap* defaultBitmap();

}  // namespace platform::gdi
