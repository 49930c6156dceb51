// The audio device of a backend: an output that pulls mixed sound from a source on the device's
// own schedule. The sdl backend opens SDL's default audio device (SDL's settings apply, so
// SDL_AUDIODRIVER=disk captures to a file); the virtual machine renders only when a test asks
// (testing/Audio.h) and keeps what it rendered.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

// Interleaved PCM: 8-bit unsigned or 16-bit signed native-endian, one or two channels.
struct AudioFormat {
    int rate = 44100;
    int bits = 16;
    int channels = 2;

    int blockAlign() const { return bits / 8 * channels; }
    bool operator==(const AudioFormat&) const = default;
};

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

// Each backend opens its device for `source` in `format` (the output may differ when the device
// insists); null when there is none.
namespace sdlaudio {
std::unique_ptr<AudioOutput> open(AudioSource& source, const AudioFormat& format);
}
namespace virtualaudio {
std::unique_ptr<AudioOutput> open(AudioSource& source);

// The test side of the virtual device (testing/Audio.h).
void setDevice(const AudioFormat& format, bool available);
// Pulls `frames` frames from the open output into the capture; false when none is open.
bool render(size_t frames);
AudioFormat outputFormat();
std::vector<uint8_t> capture();
void clearCapture();
}

}  // namespace platform
