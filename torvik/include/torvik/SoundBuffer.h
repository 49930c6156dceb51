// Sound clips and streams. A SoundBuffer is one sound on the console's sound device: a clip
// (the whole sound in memory, optionally in several copies that can overlap) or a stream
// (refilled from a source by a thread of its own while it plays). The caller owns every buffer a
// factory returns and ends it with `release`.
//
// Creation flags (every factory): bit 0 (1) lets the platform place the buffer in hardware,
// bit 1 (2) makes it a 3D buffer; other bits are ignored. Streams always live in software.
#pragma once

#include <iosfwd>

#include "torvik/Export.h"
#include "torvik/Tracked.h"

class InputFilter;
class ResourceStream;

// One clip or stream on the console's sound device; ended with `release`.
class TORVIK_API SoundBuffer : public Tracked {
public:
    // Operation 0 `release` stops the sound and ends the buffer; operation 1 `getTypeName`
    // answers "SoundBuffer".

    // Places a 3D buffer (applied at the listener's next commit); 0, and nothing happens,
    // without 3D.
    virtual int setPosition(float x, float y, float z) = 0;
    // Points a 3D buffer's cone along (x, y, z) and moves it at `speed` against that direction
    // (applied at the next commit); the platform's result, 0 without 3D.
    virtual int setDirection(float x, float y, float z, float speed) = 0;
    // Sets minimum and maximum distance, the cone's inside and outside angles (degrees) and the
    // outside volume (hundredths of a decibel); each value out of range takes its default (15,
    // 5000, 60, 360, -5000). Applied at the next commit; 0.
    virtual int reset3D(float minDistance, float maxDistance, unsigned long insideAngle,
        unsigned long outsideAngle, long outsideVolume)
        = 0;
    // Switches 3D processing on (non-zero) or off, at once; the platform's result, 0 without 3D.
    virtual int enable3D(int on) = 0;
    // Streams: how far ahead of the write cursor the thread keeps sound, from the next `play`
    // on. Clips: nothing. 0.
    virtual int setLeadTime(unsigned short milliseconds) = 0;
    // Streams: the refill period (5 ms up to a quarter of the buffer's duration), from the
    // next `play` on. Clips: nothing. 0.
    virtual int setUpdateInterval(unsigned short milliseconds) = 0;
    // The next `play` of a clip plays once, and the buffer then releases itself (within about
    // 50 ms of the end); the caller must not use it after that `play`. A `release` by the caller
    // before the end stops the sound and leaves the releasing to the buffer. 0.
    virtual int releaseWhenDone() = 0;
    // 1 between `play` and `stop` (or the end of a stream's source), else 0.
    virtual int isPlaying() = 0;
    // Hundredths of a decibel (0 full, -10000 silent), for every copy; the platform's result.
    virtual int setVolume(long volume) = 0;
    // Clips: plays the next copy (a single copy starts over), looping when `loop` is non-zero.
    // Streams: starts the refill thread and plays, always looping; a playing stream goes on.
    // The platform's result.
    virtual int play(int loop) = 0;
    // Stops every copy and rewinds it; a stream's thread is woken and waited for (at most
    // 100 ms). The last platform result.
    virtual int stop() = 0;
    // The result of the last platform call that counts (0: fine).
    virtual int getLastResult() = 0;

protected:
    virtual ~SoundBuffer() = default;
};

// A clip of `size` bytes of PCM (`rate` Hz, 8 or 16 `bits`, 1 or 2 `channels`) copied from
// memory, in `copies` copies (at least 1). Null without a sound device or for a format or copy
// count that cannot be played; a buffer the platform could not make comes back with its result
// in getLastResult.
TORVIK_API SoundBuffer* newSoundClip(
    char* data, int size, int rate, int bits, int channels, int flags, int copies);
// The same, with the `size` bytes read from `in`.
TORVIK_API SoundBuffer* newSoundClip(
    std::istream* in, int size, int rate, int bits, int channels, int flags, int copies);
// A clip from a wave file read from `in` (the canonical 44-byte header, then the samples; a
// data size beyond what the RIFF size allows is cut to it). Null for a failed stream or a header
// whose format cannot be played.
TORVIK_API SoundBuffer* loadWaveFile(std::istream* in, int flags, int copies);
// A clip from the wave file `name`: the default resource stream's member of that name first,
// else the file.
TORVIK_API SoundBuffer* loadWaveFile(const char* name, int flags, int copies);

// A stream of PCM read from `in` (from its current position on), a member stream borrowed from
// `archive` (null: the default resource stream), which gets it back with `close` when the
// buffer ends.
TORVIK_API SoundBuffer* newSoundStream(
    ResourceStream* archive, std::istream* in, int rate, int bits, int channels, int flags);
// A stream fed by `filter`, which the caller keeps (and must keep alive while the buffer lives).
TORVIK_API SoundBuffer* newSoundStream(InputFilter* filter, int rate, int bits, int channels, int flags);
// A stream of the wave member `name` of `archive` (null: the default resource stream), played
// until the member ends. Null when there is no such archive or member.
TORVIK_API SoundBuffer* streamWaveFile(ResourceStream* archive, const char* name, int flags);
// MIDI music: the Standard MIDI File `fileName` (found by name in the current directory of the
// time the console was made, then as a path) played by the device's music performance into a
// stream of its own, 22050 Hz 16-bit stereo, the carrier, which is returned. `play` starts the
// song from its beginning, it plays once and the carrier stops by itself at its end; `stop`,
// `setVolume` and the 3D operations (flag 2) work as on any stream. Null without a sound device,
// when the device has no music (no soundfont, or the thread never called CoInitializeEx), or when
// the file cannot be found or is no valid MIDI file.
TORVIK_API SoundBuffer* streamMidiFile(const char* fileName, int flags);
// A stream of the audio file `name` (any format the platform's multimedia streams decode: MP3,
// Ogg Vorbis, FLAC, wave...), decoded to 16-bit PCM while it plays; the stream owns its decoder.
// Null when the file cannot be opened or holds no sound the platform decodes.
TORVIK_API SoundBuffer* streamAudioFile(const char* name, int flags);
