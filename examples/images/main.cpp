// images: pictures in and out of bitmaps. A gradient drawn into a bitmap is written as a BMP
// file and as the library's raw 24-bit image, both are read back (newBitmap from a stream, and
// loadBMP for any BMP file) and compared pixel by pixel with the original.
#include <torvik/torvik.h>

#include <cstdio>
#include <fstream>

static LRESULT windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

// True when both bitmaps have the same size and pixels.
static bool samePixels(Drawable* a, Drawable* b)
{
    if (a->getWidth() != b->getWidth() || a->getHeight() != b->getHeight())
        return false;
    bool same = a->lock(0, 0) == 0;
    if (same && b->lock(0, 0) == 0) {
        for (int y = 0; y < a->getHeight() && same; ++y)
            for (int x = 0; x < a->getWidth() && same; ++x)
                same = a->getRow(y)[x] == b->getRow(y)[x];
        b->unlock();
    } else {
        same = false;
    }
    a->unlock();
    return same;
}

static void report(const char* what, Drawable* original, Drawable* copy)
{
    if (!copy) {
        std::printf("images: %s: nothing read\n", what);
        return;
    }
    std::printf("images: %s read back: %d x %d, pixels %s\n", what, copy->getWidth(), copy->getHeight(),
        samePixels(original, copy) ? "equal" : "differ");
}

int main()
{
    Console* console = newConsole(nullptr, SW_SHOW, 320, 240, 0, reinterpret_cast<void*>(&windowProc), 0);
    if (!console) {
        DestroyConsole(getConsole());
        std::printf("images: no console\n");
        return 1;
    }
    // [gradient]
    Drawable* picture = newBitmap(64, 32, 0);
    if (picture && picture->lock(0, 0) == 0) {
        for (int x = 0; x < 64; ++x)
            picture->vLine(x, 0, 31, getColor(x * 4, 255 - x * 4, 128));
        picture->unlock();
    }
    // [gradient]
    if (!picture) {
        DestroyConsole(console);
        return 1;
    }

    // [write]
    // writeImage: 1 writes a 24-bit BMP file, 0 the raw image (width, height, 24, then RGB rows).
    {
        std::ofstream bmp("picture.bmp", std::ios::binary);
        std::ofstream raw("picture.raw", std::ios::binary);
        if (picture->writeImage(bmp, 1) == 0 && picture->writeImage(raw, 0) == 0 && bmp.good() && raw.good())
            std::printf("images: BMP written: %d x %d\n", picture->getWidth(), picture->getHeight());
    }
    // [write]

    // [read]
    // newBitmap(stream, flags) reads either format; the first two bytes decide.
    std::ifstream bmpIn("picture.bmp", std::ios::binary);
    Drawable* fromBmp = newBitmap(bmpIn, 0);
    std::ifstream rawIn("picture.raw", std::ios::binary);
    Drawable* fromRaw = newBitmap(rawIn, 0);
    // loadBMP reads any BMP file (palettes, RLE, bit fields) into a system-memory bitmap.
    Drawable* loaded = loadBMP("picture.bmp");
    Drawable* missing = loadBMP("no-such-picture.bmp");
    // [read]
    report("BMP", picture, fromBmp);
    report("raw", picture, fromRaw);
    report("loadBMP", picture, loaded);
    std::printf("images: loadBMP of a missing file: %s\n", missing ? "a bitmap" : "null");

    // [show]
    Screen* screen = console->getScreen();
    screen->clear(getColor(0, 0, 0));
    if (loaded)
        screen->blit(loaded, 10, 10, 0, 0, -1, -1, 0);
    screen->present();
    // [show]

    for (Drawable* bitmap : {picture, fromBmp, fromRaw, loaded, missing})
        if (bitmap)
            bitmap->release();
    DestroyConsole(console);
    return 0;
}
