// The audio device of a backend: an output that pulls mixed sound from a source on the device's
// own schedule. The sdl backend opens SDL's default audio device (SDL's settings apply, so
// SDL_AUDIODRIVER=disk captures to a file); the virtual machine renders only when a test asks
// (testing/Audio.h) and keeps what it rendered. Backend::openAudio opens the device.
#pragma once

#include "platform/machine.h"

#include <cstddef>

namespace platform {

// What an output pulls from: writes `frames` frames in `format` (the output's) into `out`.
class AudioSource {
public:
    virtual void renderAudio(void* out, size_t frames, const AudioFormat& format) = 0;

protected:
    ~AudioSource() = default;
};

class AudioOutput {
public:
    // Stops pulling; no renderAudio call runs after the destructor returns.
    virtual ~AudioOutput() = default;
    virtual AudioFormat format() const = 0;
    // Frames pulled at a time (the device's period); what a source has rendered is on its way.
    virtual size_t periodFrames() const = 0;
    // Starts pulling in `format` from now on; false (and the old format kept) when refused.
    // Must not be called while holding a lock that renderAudio takes.
    virtual bool reformat(const AudioFormat& format) = 0;
};

}  // namespace platform
