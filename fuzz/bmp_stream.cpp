// Fuzzes the stream readers of bitmaps: the first byte picks the reader (a raw image or BMP file
// told apart by its start, or raw pixels of a given size), the rest is the stream. Every input
// must end with a bitmap or null, never a crash, an overrun or a hang; a returned bitmap must
// be unlocked and writable again.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <unistd.h>

#include "FuzzSupport.h"
#include "platform/testing.h"
#include "torvik/Bitmaps.h"
#include "torvik/Console.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::enterScratchDirectory();
    // A video-memory window screen: the size check keeps widths at the screen's, and the
    // platform bounds the heights.
    fuzzsupport::openConsole(640, 480);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    std::istringstream in(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    Drawable* bitmap = nullptr;
    if (mode & 1)
        bitmap = newBitmap(in, 1 + (mode >> 4), 1 + ((mode >> 1) & 7), 0);
    else
        bitmap = newBitmap(in, 0);
    if (!bitmap)
        return 0;
    if (bitmap->isLocked())
        std::abort();
    if (bitmap->getSurface()) {
        std::ostringstream out;
        if (bitmap->writeImage(out, mode & 2) != 0)
            std::abort();
    }
    bitmap->release();
    return 0;
}
