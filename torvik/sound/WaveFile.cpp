// Wave files as clips: loadWaveFile from a stream and by name (the default resource stream's
// member first, then the file system).
#include "resource/DefaultStream.h"
#include "sound/CurrentDevice.h"
#include "sound/SoundFormat.h"
#include "sound/WaveHeader.h"
#include "torvik/ResourceStream.h"
#include "torvik/SoundBuffer.h"

#include <climits>
#include <fstream>

SoundBuffer* loadWaveFile(std::istream* in, int flags, int copies)
{
    if (!in || in->fail() || in->bad())
        return nullptr;
    WaveHeader header;
    if (!readWaveHeader(*in, header) || !isPlayableFormat(header.rate, header.bits, header.channels))
        return nullptr;
    uint32_t count = header.soundBytes();
    // The clip holds what the file really has; a size past what an int can say is read up to that.
    int size = count > static_cast<uint32_t>(INT_MAX) ? INT_MAX : static_cast<int>(count);
    return newSoundClip(in, size, header.rate, header.bits, header.channels, flags, copies);
}

SoundBuffer* loadWaveFile(const char* name, int flags, int copies)
{
    if (!currentSoundDevice() || !name)
        return nullptr;
    if (ResourceStream* archive = defaultResourceStream()) {
        if (std::istream* member = archive->open(name)) {
            SoundBuffer* clip = loadWaveFile(member, flags, copies);
            archive->close(member);
            return clip;
        }
    }
    std::ifstream file(name, std::ios::binary);
    return loadWaveFile(&file, flags, copies);
}
