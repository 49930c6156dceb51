// The memory-bitmap factories: a new bitmap of a size, a copy of a drawable, and a BMP file of
// any kind (from a file or from memory) through the platform's image loader. Each new bitmap is registered
// with tracking.
#include "core/ReportReason.h"
#include "core/Tracking.h"
#include "gfx2d/Display.h"
#include "gfx2d/OffscreenBitmap.h"
#include "gfx2d/ScreenDisplay.h"
#include "torvik/Bitmaps.h"

#include <fstream>
#include <new>
#include <string>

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

// Why the platform's loader refused the file at `path`.
std::string refusedImageReason(const char* path)
{
    if (std::string problem = fileProblem(path); !problem.empty())
        return "the file cannot be opened (" + problem + ")";
    char magic[2] = {};
    std::ifstream file(path, std::ios::binary);
    if (!file.read(magic, 2) || magic[0] != 'B' || magic[1] != 'M')
        return "it is not a BMP file";
    return "its BMP headers or pixels are damaged or of a kind that is not read";
}

}  // namespace

namespace {

// The loaded image as a new system-memory bitmap (the image is deleted); null, with the reason
// logged, when the bitmap cannot be made or the picture not copied.
Drawable* bitmapOfImage(HBITMAP image, const std::string& subject)
{
    BITMAP info{};
    Drawable* bitmap = nullptr;
    if (GetObjectA(image, sizeof info, &info) != 0 && info.bmWidth > 0 && info.bmHeight > 0) {
        bitmap = makeOffscreenBitmap(info.bmWidth, info.bmHeight, 1);
        if (!bitmap)
            reportReason(subject,
                displayScreen() ? "a bitmap of " + std::to_string(info.bmWidth) + " x "
                        + std::to_string(info.bmHeight) + " pixels cannot be made"
                                : std::string("there is no screen to make the bitmap for"));
    } else {
        reportReason(subject, "the loaded picture has no size");
    }
    if (bitmap && bitmap->getLastResult() != 0) {
        reportReason(subject, "the bitmap's surface could not be made", bitmap->getLastResult());
        bitmap->release();
        bitmap = nullptr;
    } else if (bitmap && !copyImage(image, *bitmap, info.bmWidth, info.bmHeight)) {
        reportReason(subject, "the picture could not be copied onto the bitmap");
        bitmap->release();
        bitmap = nullptr;
    }
    DeleteObject(image);
    return bitmap;
}

}  // namespace

Drawable* loadBMP(const char* path)
{
    auto image = static_cast<HBITMAP>(
        LoadImageA(nullptr, path, IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
    const std::string subject = namedSubject("loadBMP", path);
    if (!image) {
        reportReason(subject, refusedImageReason(path));
        return nullptr;
    }
    return bitmapOfImage(image, subject);
}

Drawable* loadBMPFromMemory(const void* data, std::size_t size, const char* name)
{
    const std::string subject = namedSubject("loadBMP", name);
    HBITMAP image = size <= 0xFFFFFFFFu ? LoadBitmapFromMemory(data, static_cast<DWORD>(size)) : nullptr;
    if (!image) {
        reportReason(subject,
            size >= 2 && static_cast<const char*>(data)[0] == 'B' && static_cast<const char*>(data)[1] == 'M'
                ? "its BMP headers or pixels are damaged or of a kind that is not read"
                : "it is not a BMP file");
        return nullptr;
    }
    return bitmapOfImage(image, subject);
}
