// MIDI songs through the music stand-in: the loader's check of the file, and for every file it
// accepts, the synthesizer playing the first half second of it (the player must never fault on
// what the check lets through).
#include "FuzzSupport.h"
#include "dmusic/MidiFile.h"
#include "dmusic/SoundFonts.h"
#include "dmusic/Synthesizer.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::unique_ptr<platform::dmusic::Synthesizer> synthesizer = [] {
        fuzzsupport::enterScratchDirectory();
        return platform::dmusic::Synthesizer::create(platform::dmusic::findSoundFont(), 22050);
    }();
    if (!platform::dmusic::isStandardMidiFile(data, size) || !synthesizer)
        return 0;
    if (synthesizer->start(std::vector<uint8_t>(data, data + size))) {
        std::vector<int16_t> out(2 * 2205);
        for (int i = 0; i < 5 && !synthesizer->songEnded(); ++i)
            synthesizer->render(out.data(), 2205);
        synthesizer->stop();
    }
    return 0;
}
