// drawing: the screen as a Drawable. Colours become pixels through the display's pixel format;
// fills and copies run on the unlocked surface, pixel drawing (lines, spans, rectangles) only
// between lock and unlock; pixels read back through the row table; the frame is presented and
// written out as drawing.bmp. Prints what it reads back, so a run shows every rule at work.
#include <torvik/torvik.h>

#include <cstdio>
#include <fstream>

static LRESULT windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

// [read-pixel]
// A pixel read back as 0x00RRGGBB: the surface must be locked to read its rows.
static unsigned long pixelAt(Drawable* surface, int x, int y)
{
    unsigned long rgb = 0;
    if (surface->lock(0, 0) == 0) {
        rgb = surface->splitColor(surface->getRow(y)[x]);
        surface->unlock();
    }
    return rgb;
}
// [read-pixel]

int main()
{
    Console* console = newConsole(nullptr, SW_SHOW, 320, 240, 0, reinterpret_cast<void*>(&windowProc), 0);
    if (!console) {
        DestroyConsole(getConsole());
        std::printf("drawing: no console\n");
        return 1;
    }
    Screen* screen = console->getScreen();
    // [colours]
    // 24-bit colours become 16-bit pixels in the display's layout (5-6-5 or 5-5-5).
    unsigned short red = getColor(255, 0, 0);
    unsigned short green = screen->makeColor(0x00FF00);
    unsigned short white = screen->makeColor(255, 255, 255);
    static const char* layouts[] = {"5-6-5", "5-5-5", "4-4-4", "8-8-8", "other"};
    std::printf("drawing: pixel layout %s\n", layouts[screen->getFormatCode()]);
    // [colours]

    // [draw]
    screen->clear(getColor(0, 0, 0));  // a fill: the surface must not be locked
    if (screen->lock(0, 0) == 0) {
        // Pixel drawing: only while locked. Coordinates are inclusive.
        screen->fillRect(10, 10, 49, 49, red);
        screen->line(60, 10, 140, 110, green);
        screen->rectangle(150, 10, 250, 110, white);
        screen->hLine(60, 150, 250, white);
        screen->unlock();
    }
    // [draw]
    // [lock-rules]
    // Out of turn, the operations refuse: pixel drawing without the lock (-1106), a fill while
    // the surface is locked (-1107). Copies and text (copied from the font's bitmap) belong
    // outside the lock too.
    int unlockedLine = screen->line(0, 0, 10, 10, red);
    screen->lock(0, 0);
    int lockedClear = screen->clear(red);
    screen->unlock();
    std::printf(
        "drawing: lock held: line %d outside the lock, clear %d inside it\n", unlockedLine, lockedClear);
    // [lock-rules]

    std::printf("drawing: pixel (20, 20): 0x%06lx red\n", pixelAt(screen, 20, 20));
    std::printf("drawing: pixel (100, 60): 0x%06lx green\n", pixelAt(screen, 100, 60));
    std::printf("drawing: pixel (200, 60): 0x%06lx white\n", pixelAt(screen, 200, 60));

    // [present]
    screen->print(10, 130, "drawn on the back buffer", 1);
    std::ofstream out("drawing.bmp", std::ios::binary);
    if (screen->writeImage(out, 1) == 0 && out.good())
        std::printf("drawing: drawing.bmp written\n");
    screen->present();  // shows the frame; a full screen flips the back buffer away
    // [present]

    DestroyConsole(console);
    return 0;
}
