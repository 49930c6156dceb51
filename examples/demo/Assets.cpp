// The demo's assets: packed into an archive, read and streamed back from it (see Assets.h).
#include "Assets.h"

#include "platform/dsound.h"

#include <cstdio>

namespace {

// Two files are packed into an archive, which is then reopened with the same key and made the
// default resource stream, so the tune's loaders find it by member name. Construction comes first,
// then startSound, then follow, which does nothing while there is no clip. A part that fails
// leaves its pointer null, and the destructor and describe go by those pointers.
constexpr const char* archiveName = "demo.arc";
constexpr const char* pictureName = "picture.bmp";
constexpr const char* tuneName = "tune.wav";
constexpr const char* musicName = "tune.mid";
constexpr int soundIn3D = 2;

}  // namespace

Assets::Assets(const std::string& folder, const std::string& key)
    : folder(folder)
{
    if (!pack(folder, key))
        return;
    archive = newResourceStream(archiveName, 0);
    if (!archive || archive->getStatus() != 0) {
        ReportError(0, "Demo cannot open its archive.");
        if (archive)
            archive->release();
        archive = nullptr;
        return;
    }
    // The key has to be set before the first open, because a wrong key gives scrambled bytes
    // rather than an error.
    archive->setKey(key.c_str());
    setDefaultResourceStream(archive);

    if (std::istream* in = archive->open(pictureName)) {
        pictureBitmap = newBitmap(*in, 0);
        archive->close(in);
    }
    if (!pictureBitmap)
        ReportWarning(0, "Demo could not read its picture from the archive.", 1);
}

Assets::~Assets()
{
    if (music)
        music->release();
    if (clip)
        clip->release();
    if (stream)
        stream->release();
    if (pictureBitmap)
        pictureBitmap->release();
    // The archive is the console's default resource stream: DestroyConsole releases it.
}

bool Assets::pack(const std::string& folder, const std::string& key)
{
    ResourceStream* loose = newResourceStream();
    ResourceStream* writer = newResourceStream(archiveName, 1);
    bool packed = loose && writer && writer->getStatus() == 0;
    if (packed) {
        writer->setCompression(1);
        writer->setKey(key.c_str());
        for (const char* name : {pictureName, tuneName}) {
            std::string path = folder + "/" + name;
            // A negative size means there is nothing to open; the result of -1 then takes the same
            // error path as a refused member.
            int size = loose->getSize(path.c_str());
            std::istream* in = size >= 0 ? loose->open(path.c_str()) : nullptr;
            int result = in ? writer->addMember(name, in, size) : -1;
            if (in)
                loose->close(in);
            if (result != 0) {
                ReportError(result, ("Demo could not pack " + path).c_str());
                packed = false;
                break;
            }
            // Counts the bytes before compression, not what they take up in the archive.
            packedBytes += size;
        }
    }
    // Releasing the writer finishes the archive file, so it has to happen before the constructor
    // opens that file for reading. Both streams are released on failure too.
    if (writer)
        writer->release();
    if (loose)
        loose->release();
    return packed;
}

void Assets::startSound()
{
    stream = streamWaveFile(nullptr, tuneName, 0);
    if (stream) {
        stream->setVolume(-600);  // with the clip, well clear of clipping
        stream->play(1);
    }
    clip = loadWaveFile(tuneName, soundIn3D, 1);
    if (clip) {
        clip->reset3D(50.0f, 2000.0f, 360, 360, 0);
        clip->setVolume(-600);
        clip->play(1);
    }
    // The MIDI tune is not packed, so it is opened by its path in the folder.
    music = streamMidiFile((folder + "/" + musicName).c_str(), 0);
    if (music) {
        music->setVolume(-600);
        music->play(0);
    }
}

// Screen y grows downwards, so it is turned over to become depth: a square at (420, 140) puts the
// clip at (100, 0, 100), to the right and ahead, and one at (320, 240) puts it at the origin.
void Assets::follow(Console* console, int x, int y)
{
    if (!clip)
        return;
    // The listener stands at the screen's centre; the square moves left, right, near and far.
    clip->setPosition(static_cast<float>(x - 320), 0.0f, static_cast<float>(240 - y));
    if (SoundDevice* device = console->getSoundDevice())
        if (IDirectSound3DListener* listener = device->getListener())
            listener->CommitDeferredSettings();
}

std::string Assets::describe() const
{
    char line[160];
    std::snprintf(line, sizeof line, "packed %d bytes into %s; picture %s; tune %s; MIDI tune %s",
        packedBytes, archiveName, pictureBitmap ? "shown" : "missing",
        stream ? (clip ? "streamed and in 3D" : "streamed") : "silent", music ? "played" : "silent");
    return line;
}
