// sprites: memory bitmaps copied onto the screen. A sprite is drawn into a bitmap whose
// background is its colour key; a keyed copy (keyMode 1) skips those pixels, so the screen
// shows through, while an opaque copy (keyMode 0) takes every pixel. A scaled copy stretches
// the sprite to twice its size. Prints the pixels it finds after each copy.
#include <torvik/torvik.h>

#include <cstdio>

static LRESULT windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

static unsigned long pixelAt(Drawable* surface, int x, int y)
{
    unsigned long rgb = 0;
    if (surface->lock(0, 0) == 0) {
        rgb = surface->splitColor(surface->getRow(y)[x]);
        surface->unlock();
    }
    return rgb;
}

int main()
{
    Console* console = newConsole(nullptr, SW_SHOW, 320, 240, 0, reinterpret_cast<void*>(&windowProc), 0);
    if (!console) {
        DestroyConsole(getConsole());
        std::printf("sprites: no console\n");
        return 1;
    }
    Screen* screen = console->getScreen();

    // [make-sprite]
    // A 32 x 32 sprite: a diamond on magenta, the colour that becomes the key.
    unsigned short key = getColor(255, 0, 255);
    Drawable* sprite = newBitmap(32, 32, 0);
    if (!sprite || sprite->getLastResult() != 0) {
        std::printf("sprites: no bitmap\n");
        DestroyConsole(console);
        return 1;
    }
    sprite->clear(key);
    if (sprite->lock(0, 0) == 0) {
        for (int row = 0; row < 16; ++row)
            sprite->hLine(row, 15 - row, 16 + row, getColor(255, 255, 0));
        for (int row = 16; row < 32; ++row)
            sprite->hLine(row, row - 16, 47 - row, getColor(255, 255, 0));
        sprite->unlock();
    }
    sprite->setColorKey(key);
    // [make-sprite]

    // [copies]
    screen->clear(getColor(0, 0, 255));
    // Keyed: the magenta corners are skipped. The source rectangle (0, 0, -1, -1) is empty,
    // which stands for the whole sprite.
    screen->blit(sprite, 10, 10, 0, 0, -1, -1, 1);
    // Opaque: every pixel, magenta included.
    screen->blit(sprite, 60, 10, 0, 0, -1, -1, 0);
    // Scaled to 64 x 64 (the destination rectangle is inclusive), keyed.
    Rect target = {110, 10, 173, 73};
    Rect whole = {0, 0, -1, -1};
    screen->stretchBlit(&target, sprite, &whole, 1);
    // [copies]

    std::printf("sprites: keyed copy: centre 0x%06lx, corner 0x%06lx\n", pixelAt(screen, 26, 26),
        pixelAt(screen, 11, 11));
    std::printf("sprites: opaque copy: corner 0x%06lx\n", pixelAt(screen, 61, 11));
    int width = 0;
    for (int x = 100; x < 200; ++x)
        width += pixelAt(screen, x, 42) == 0xFFFF00 ? 1 : 0;
    std::printf(
        "sprites: scaled copy: %d x %d\n", target.right - target.left + 1, target.bottom - target.top + 1);
    std::printf("sprites: scaled row 42 holds %d sprite pixels\n", width);
    screen->present();

    // [release]
    sprite->release();  // every object a factory made ends with release, never delete
    DestroyConsole(console);
    // [release]
    return 0;
}
