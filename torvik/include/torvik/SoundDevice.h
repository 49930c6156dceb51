// The console's sound output: DirectSound with its primary buffer (the output format and master
// volume), the 3D listener that the camera moves, and the music performance with its loader
// (streamMidiFile, SoundBuffer.h). The console makes one for its window and
// destroys it directly; while it exists, the sound factories (SoundBuffer.h) make their buffers
// on it.
#pragma once

#include "platform/dmusic.h"
#include "platform/dsound.h"
#include "torvik/Export.h"

// The console's DirectSound output, its primary buffer and its 3D listener.
class TORVIK_API SoundDevice final {
public:
    // Opens DirectSound for `window` at priority level, reads the caps, makes the primary buffer
    // (3D, volume) and takes its listener, stopping at the first failure: getLastResult tells.
    // Then sets up music: a performance and a loader made through CoCreateInstance, which needs
    // the calling thread to have called CoInitializeEx; without them the device plays no music
    // (getPerformance is null) but everything else works.
    explicit SoundDevice(HWND window);
    // Stops the primary, shuts music down and releases the listener, the primary and DirectSound.
    ~SoundDevice();

    SoundDevice(const SoundDevice&) = delete;
    SoundDevice& operator=(const SoundDevice&) = delete;

    // The master volume in hundredths of a decibel (0 full, -10000 silent); the platform's result.
    virtual int setVolume(long volume);
    // The output format (rate in Hz, 8 or 16 bits, 1 or 2 channels); the platform's result.
    virtual int setFormat(int rate, int bits, int channels);
    // The result of the last DirectSound call made while the device was built (0: usable).
    virtual int getLastResult();

    // The platform objects, for the library's own use (buffers, the camera's listener); null
    // when construction did not get that far.
    IDirectSound* getDirectSound() { return directSound; }
    IDirectSoundBuffer* getPrimary() { return primary; }
    IDirectSound3DListener* getListener() { return listener; }
    const DSCAPS& getCaps() const { return caps; }
    // The music objects; null when music is not available.
    IDirectMusic* getDirectMusic() { return directMusic; }
    IDirectMusicPerformance* getPerformance() { return performance; }
    IDirectMusicLoader* getLoader() { return loader; }

private:
    void setUpMusic(HWND window);
    void shutDownMusic();
    // Releases what the music set-up made so far; the device then plays no music.
    void dropMusic();

    IDirectSound* directSound = nullptr;
    IDirectSoundBuffer* primary = nullptr;
    IDirectSound3DListener* listener = nullptr;
    DSCAPS caps{};
    HRESULT lastResult = 0;
    IDirectMusic* directMusic = nullptr;
    IDirectMusicPerformance* performance = nullptr;
    IDirectMusicLoader* loader = nullptr;
};
