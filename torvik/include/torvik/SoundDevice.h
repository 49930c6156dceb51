// The console's sound output: DirectSound with its primary buffer (the output format and master
// volume) and the 3D listener that the camera moves. The console makes one for its window and
// destroys it directly; while it exists, the sound factories (SoundBuffer.h) make their buffers
// on it.
#pragma once

#include "platform/dsound.h"
#include "torvik/Export.h"

// The console's DirectSound output, its primary buffer and its 3D listener.
class TORVIK_API SoundDevice final {
public:
    // Opens DirectSound for `window` at priority level, reads the caps, makes the primary buffer
    // (3D, volume) and takes its listener, stopping at the first failure: getLastResult tells.
    explicit SoundDevice(HWND window);
    // Stops the primary and releases the listener, the primary and DirectSound.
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

private:
    IDirectSound* directSound = nullptr;
    IDirectSoundBuffer* primary = nullptr;
    IDirectSound3DListener* listener = nullptr;
    DSCAPS caps{};
    HRESULT lastResult = 0;
};
