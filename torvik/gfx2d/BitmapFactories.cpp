// The memory-bitmap factories: a new bitmap of a size, a copy of a drawable, and a BMP file of
// any kind through the platform's image loader. Each new bitmap is registered with tracking.
#include "core/Tracking.h"
#include "gfx2d/Display.h"
#include "gfx2d/OffscreenBitmap.h"
#include "gfx2d/ScreenDisplay.h"
#include "torvik/Bitmaps.h"

#include <new>

OffscreenBitmap* makeOffscreenBitmap(int width, int height, int flags)
{
    auto* screen = dynamic_cast<DisplayScreen*>(displayScreen());
    if (!screen || !bitmapSizeAllowed(*screen, width, flags))
        return nullptr;
    auto* bitmap = new (std::nothrow) OffscreenBitmap(*screen, width, height, flags);
    if (bitmap)
        registerInterface(bitmap);
    return bitmap;
}

Drawable* newBitmap(int width, int height, int flags) { return makeOffscreenBitmap(width, height, flags); }

Drawable* newBitmap(Drawable* source)
{
    if (!source)
        return nullptr;
    Drawable* copy
        = makeOffscreenBitmap(source->getWidth(), source->getHeight(), source->isInSystemMemory() ? 1 : 0);
    if (!copy)
        return nullptr;
    copy->blit(source, 0, 0, 0, 0, -1, -1, 0);
    copy->setColorKey(source->getColorKey());
    return copy;
}

namespace {

// Copies the loaded image onto the bitmap through a memory device context; false when any step
// fails, so that a blank bitmap is never passed off as the picture.
bool copyImage(HBITMAP image, Drawable& bitmap, int width, int height)
{
    HDC memory = CreateCompatibleDC(nullptr);
    if (!memory)
        return false;
    HGDIOBJ previous = SelectObject(memory, image);
    bool copied = false;
    if (previous && bitmap.beginGDI() == 0) {
        copied = BitBlt(bitmap.getDC(), 0, 0, width, height, memory, 0, 0, SRCCOPY) != FALSE;
        copied = bitmap.endGDI() == 0 && copied;
    }
    if (previous)
        SelectObject(memory, previous);
    DeleteDC(memory);
    return copied;
}

}  // namespace

Drawable* loadBMP(const char* path)
{
    auto image = static_cast<HBITMAP>(
        LoadImageA(nullptr, path, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    if (!image)
        return nullptr;
    BITMAP info{};
    Drawable* bitmap = nullptr;
    if (GetObjectA(image, sizeof info, &info) != 0 && info.bmWidth > 0 && info.bmHeight > 0)
        bitmap = makeOffscreenBitmap(info.bmWidth, info.bmHeight, 1);
    if (bitmap && (bitmap->getLastResult() != 0 || !copyImage(image, *bitmap, info.bmWidth, info.bmHeight))) {
        bitmap->release();
        bitmap = nullptr;
    }
    DeleteObject(image);
    return bitmap;
}
