// Fuzzes the AVI reader end to end: each input is written as a file and opened with
// newVideoReader (sound asked for); when it opens, frames at the start, the middle, the end and
// past it are painted onto a bitmap of the reported size. Truncated or lying files must be
// refused or end early (1 or -1123), never crash, read outside the file or hang.
#include <cstdint>
#include <cstdlib>
#include <fstream>

#include "FuzzSupport.h"
#include "torvik/Bitmaps.h"
#include "torvik/Video.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::enterScratchDirectory();
    fuzzsupport::openConsole(640, 480);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        std::ofstream file("input.avi", std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    VideoReader* reader = newVideoReader("input.avi", 1, 0);
    if (!reader)
        return 0;
    Vector2D frameSize = reader->getSize();
    // Pictures too large for a bitmap are refused by newBitmap; the reader then answers -1.
    Drawable* target = frameSize.x > 0 && frameSize.y > 0 && frameSize.x <= 1024 && frameSize.y <= 1024
        ? newBitmap(frameSize.x, frameSize.y, 1)
        : nullptr;
    for (float time : {0.0f, 0.5f, 3.0f, 1e6f}) {
        int result = reader->getFrame(target, time);
        if (result != 0 && result != 1 && result != -1 && result != TORVIK_NO_FRAME)
            std::abort();
    }
    if (target)
        target->release();
    reader->release();
    return 0;
}
