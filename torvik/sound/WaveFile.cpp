// Wave files as clips: loadWaveFile from a stream and by name (the default resource stream's
// member first, then the file system). A file that gives no clip is logged with the reason.
#include "core/ReportReason.h"
#include "resource/DefaultStream.h"
#include "sound/CurrentDevice.h"
#include "sound/SoundFormat.h"
#include "sound/WaveHeader.h"
#include "torvik/ResourceStream.h"
#include "torvik/SoundBuffer.h"

#include <climits>
#include <fstream>

namespace {

SoundBuffer* loadWave(std::istream* in, int flags, int copies, const std::string& subject)
{
    if (!in || in->fail() || in->bad()) {
        reportReason(subject, in ? "the stream has failed" : "no stream was given");
        return nullptr;
    }
    WaveHeader header;
    std::string why;
    if (!readWaveHeader(*in, header, why)) {
        reportReason(subject, why);
        return nullptr;
    }
    if (!isPlayableFormat(header.rate, header.bits, header.channels)) {
        reportReason(subject, unplayableReason(header.rate, header.bits, header.channels));
        return nullptr;
    }
    uint32_t count = header.soundBytes();
    // The clip holds what the file really has; a size past what an int can say is read up to that.
    int size = count > static_cast<uint32_t>(INT_MAX) ? INT_MAX : static_cast<int>(count);
    SoundBuffer* clip = newSoundClip(in, size, header.rate, header.bits, header.channels, flags, copies);
    if (!clip)
        reportReason(
            subject, currentSoundDevice() ? "the clip could not be made" : "there is no sound device");
    return clip;
}

}  // namespace

SoundBuffer* loadWaveFile(std::istream* in, int flags, int copies)
{
    return loadWave(in, flags, copies, "loadWaveFile");
}

SoundBuffer* loadWaveFile(const char* name, int flags, int copies)
{
    std::string subject = namedSubject("loadWaveFile", name);
    if (!currentSoundDevice() || !name) {
        reportReason(subject, name ? "there is no sound device" : "no name was given");
        return nullptr;
    }
    if (ResourceStream* archive = defaultResourceStream()) {
        if (std::istream* member = archive->open(name)) {
            SoundBuffer* clip = loadWave(member, flags, copies, subject);
            archive->close(member);
            return clip;
        }
    }
    if (std::string problem = fileProblem(name); !problem.empty()) {
        reportReason(subject, "the file cannot be opened (" + problem + ")");
        return nullptr;
    }
    std::ifstream file(name, std::ios::binary);
    return loadWave(&file, flags, copies, subject);
}
