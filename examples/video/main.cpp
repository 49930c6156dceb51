// video: AVI files written and read back. Thirty frames of a bar moving over a gradient are
// drawn into a bitmap and appended to an AVI file by the AVI writer; the AVI reader then paints
// the frame of a time back into a bitmap and compares it with the frame that was written, and
// the multimedia-stream reader plays the whole file on its own clock.
#include <torvik/torvik.h>

#include <cstdio>

static LRESULT windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

constexpr int width = 160, height = 120, frames = 30, fps = 30;

// Frame `n`: a gradient with a white bar at x = 4 * n.
static void drawFrame(Drawable* d, int n)
{
    if (d->lock(0, 0) != 0)
        return;
    for (int x = 0; x < width; ++x)
        d->vLine(x, 0, height - 1, getColor(x, 64, 255 - x));
    d->fillRect(4 * n, 0, 4 * n + 7, height - 1, getColor(255, 255, 255));
    d->unlock();
}

// True when both drawables hold the same pixels.
static bool samePixels(Drawable* a, Drawable* b)
{
    bool same = a->lock(0, 0) == 0;
    if (same && b->lock(0, 0) == 0) {
        for (int y = 0; y < height && same; ++y)
            for (int x = 0; x < width && same; ++x)
                same = a->getRow(y)[x] == b->getRow(y)[x];
        b->unlock();
    } else {
        same = false;
    }
    a->unlock();
    return same;
}

int main()
{
    // The multimedia streams are objects of the platform's runtime: the thread initialises it.
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    Console* console = newConsole(nullptr, SW_SHOW, 320, 240, 0, reinterpret_cast<void*>(&windowProc), 0);
    if (!console) {
        DestroyConsole(getConsole());
        std::printf("video: no console\n");
        return 1;
    }
    Drawable* picture = newBitmap(width, height, 1);
    Drawable* shown = newBitmap(width, height, 1);
    int status = picture && shown ? 0 : 1;

    // [write]
    // Frames of 160 x 120 at 30 per second, stored as they are (flags 0: no compressor).
    VideoWriter* writer = newVideoWriter("clip.avi", Vector2D{width, height}, fps, 0);
    int written = 0;
    for (int n = 0; writer && picture && n < frames; ++n) {
        drawFrame(picture, n);
        if (writer->addFrame(picture) == 0)
            ++written;
    }
    if (writer)
        writer->release();  // completes the file
    std::printf("video: wrote %d frames of %d x %d to clip.avi\n", written, width, height);
    // [write]

    // [read]
    // The AVI reader paints the frame of a time (in seconds) onto a drawable of the video's size.
    VideoReader* reader = newVideoReader("clip.avi", 0, 0);
    if (reader && shown && picture) {
        drawFrame(picture, 15);
        int result = reader->getFrame(shown, 15.5f / fps);
        std::printf("video: frame 15 read back: %s\n",
            result == 0 && samePixels(picture, shown) ? "pixels equal" : "differs");
        std::printf("video: past the end: %d\n", reader->getFrame(shown, 2.0f));
        reader->release();
    } else {
        status = 1;
    }
    // [read]

    // [play]
    // The multimedia reader takes each next frame on the stream's clock, scaled onto any drawable.
    VideoReader* player = newMMVideoReader("clip.avi", 0, 0);
    int played = 0;
    while (player && player->getFrame(console->getScreen(), 0) == 0) {
        console->getScreen()->present();
        ++played;
    }
    if (player)
        player->release();
    std::printf("video: multimedia reader played %d frames\n", played);
    // [play]

    if (shown)
        shown->release();
    if (picture)
        picture->release();
    DestroyConsole(console);
    CoUninitialize();
    return status;
}
