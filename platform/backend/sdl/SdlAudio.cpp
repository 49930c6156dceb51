// The sdl backend's audio device: SDL's default output device (SDL_AUDIODRIVER and the other
// SDL settings apply, so the disk driver captures the output to a file). SDL converts our
// format to the hardware's if they differ; no device at all means no output.
#include "backend/sdl/SdlHost.h"
#include "platform/host.h"

#include <SDL.h>
#include <string>

namespace platform::sdl {

namespace {

// About 12 ms at 44.1 kHz: short enough for the write cursor to stay close to the play cursor.
constexpr Uint16 periodSamples = 512;

class SdlOutput final : public AudioOutput {
public:
    SdlOutput(AudioSource& source)
        : source(source)
    {
    }

    ~SdlOutput() override
    {
        close();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    bool openDevice(const AudioFormat& wanted)
    {
        SDL_AudioSpec want{};
        want.freq = wanted.rate;
        want.format = wanted.bits == 8 ? AUDIO_U8 : AUDIO_S16SYS;
        want.channels = static_cast<Uint8>(wanted.channels);
        want.samples = periodSamples;
        want.callback = &SdlOutput::pull;
        want.userdata = this;
        SDL_AudioSpec have{};
        // No changes allowed: SDL converts to what the device takes, so we mix in `wanted`.
        device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device == 0) {
            log(3, (std::string("No audio device could be opened: ") + SDL_GetError()).c_str());
            return false;
        }
        current = wanted;
        period = have.samples;
        SDL_PauseAudioDevice(device, 0);
        return true;
    }

    void close()
    {
        if (device != 0)
            SDL_CloseAudioDevice(device);
        device = 0;
    }

    AudioFormat format() const override { return current; }
    size_t periodFrames() const override { return period; }

    bool reformat(const AudioFormat& format) override
    {
        AudioFormat old = current;
        close();
        if (openDevice(format))
            return true;
        openDevice(old);
        return false;
    }

private:
    static void pull(void* userdata, Uint8* stream, int length)
    {
        auto* self = static_cast<SdlOutput*>(userdata);
        size_t frames = static_cast<size_t>(length) / static_cast<size_t>(self->current.blockAlign());
        self->source.renderAudio(stream, frames, self->current);
    }

    AudioSource& source;
    SDL_AudioDeviceID device = 0;
    // Changed only while the device is closed, so the callback never sees it change.
    AudioFormat current;
    size_t period = periodSamples;
};

}  // namespace

std::unique_ptr<AudioOutput> openAudio(AudioSource& source, const AudioFormat& format)
{
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log(3, (std::string("SDL audio could not start: ") + SDL_GetError()).c_str());
        return nullptr;
    }
    auto output = std::make_unique<SdlOutput>(source);
    if (!output->openDevice(format))
        return nullptr;
    return output;
}

}  // namespace platform::sdl
