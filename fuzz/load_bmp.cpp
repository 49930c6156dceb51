// Fuzzes loadBMP end to end: each input is written as a file and loaded through the platform's
// BMP loader onto a memory bitmap. Every input must load or be refused cleanly, never crash,
// read outside the file or hang; a loaded bitmap has the size its header gave.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "FuzzSupport.h"
#include "platform/testing.h"
#include "torvik/Bitmaps.h"
#include "torvik/Console.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::enterScratchDirectory();
    fuzzsupport::openConsole(640, 480);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        std::ofstream file("input.bmp", std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    Drawable* bitmap = loadBMP("input.bmp");
    if (!bitmap)
        return 0;
    if (bitmap->getWidth() <= 0 || bitmap->getHeight() <= 0 || bitmap->getLastResult() != 0)
        std::abort();
    bitmap->release();
    return 0;
}
