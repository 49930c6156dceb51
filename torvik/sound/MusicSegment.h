// One MIDI file as music: the file loaded as a segment, and the synthesizer port that renders it
// into the DirectSound buffer of its carrier, a SoundStream with no source of its own. The
// carrier owns its segment and deletes it when it is destroyed.
#pragma once

#include "platform/dmusic.h"

class SoundBuffer;
class SoundDevice;

class MusicSegment {
public:
    // Finds a synthesizer port that renders into DirectSound, connects it to `carrierBuffer` and
    // loads `fileName` (by name in the search directory, then as a path). getResult tells
    // whether all of it worked.
    MusicSegment(const char* fileName, SoundBuffer* carrier, IDirectSoundBuffer* carrierBuffer);
    // Stops the segment and lets go of it and of the port.
    virtual ~MusicSegment();

    MusicSegment(const MusicSegment&) = delete;
    MusicSegment& operator=(const MusicSegment&) = delete;

    // 0, or why the segment cannot play (no device, no port, a file that cannot be loaded).
    HRESULT getResult() const { return result; }

    // Starts the segment from its beginning with `wakeEvent` as the performance's notification
    // handle; the platform's result of PlaySegment.
    HRESULT start(HANDLE wakeEvent);
    // Stops the segment and its state at once and deactivates the port.
    void stop();
    // The performance whose notifications the music thread reads.
    IDirectMusicPerformance* getPerformance() const;

private:
    bool findPort(IDirectSoundBuffer* carrierBuffer);
    void load(const char* fileName);

    IDirectMusicSegment* segment = nullptr;
    IDirectMusicSegmentState* segmentState = nullptr;
    IDirectMusicPort* port = nullptr;
    SoundDevice* device;
    SoundBuffer* carrier;
    HRESULT result = 0;
};
