// Fuzzes the wave file reader through its public entry: the bytes are a stream handed to
// loadWaveFile, which must give a clip or null, never a crash, an overrun or a hang. A clip
// that comes back must play, stop and be released.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "FuzzSupport.h"
#include "torvik/SoundBuffer.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Refused files are logged to torvik.log in the current directory: keep it out of the tree.
    fuzzsupport::enterScratchDirectory();
    Console* console = fuzzsupport::openConsole(320, 240);
    if (!console->getSoundDevice())
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int runs = 0;
    if (++runs % 1000 == 0)
        std::filesystem::remove("torvik.log");
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    SoundBuffer* clip = loadWaveFile(&in, 0, 2);
    if (!clip)
        return 0;
    clip->play(0);
    clip->play(0);
    clip->stop();
    clip->release();
    return 0;
}
