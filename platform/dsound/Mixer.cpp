// The mixer (Mixer.h): one per process, shared by every DirectSound object and buffer, opened on
// the chosen backend's audio device and closed with the last reference.
#include "dsound/Mixer.h"

#include "backend/Backend.h"
#include "dsound/Feed.h"
#include "dsound/MixKernels.h"
#include "platform/host.h"

#include <algorithm>

namespace platform::dsound {

namespace {

std::mutex registryLock;
std::weak_ptr<Mixer> openMixer;

// Frames mixed per pass: keeps the accumulator small and the lock's hold short.
constexpr size_t passFrames = 1024;

}  // namespace

std::shared_ptr<Mixer> Mixer::acquire()
{
    std::lock_guard<std::mutex> guard(registryLock);
    if (std::shared_ptr<Mixer> mixer = openMixer.lock())
        return mixer;
    auto mixer = std::make_shared<Mixer>();
    if (!mixer->open())
        return nullptr;
    openMixer = mixer;
    return mixer;
}

std::shared_ptr<Mixer> Mixer::current()
{
    std::lock_guard<std::mutex> guard(registryLock);
    return openMixer.lock();
}

Mixer::Mixer()
    : accumulator(passFrames * 2)
{
}

Mixer::~Mixer() { output.reset(); }

bool Mixer::open()
{
    output = backend().openAudio(*this, AudioFormat{});
    if (!output)
        return false;
    outputFormat = output->format();
    periodFrames = output->periodFrames();
    return true;
}

AudioFormat Mixer::format()
{
    std::lock_guard<std::mutex> guard(lock);
    return outputFormat;
}

bool Mixer::reformat(const AudioFormat& format)
{
    std::lock_guard<std::mutex> guard(outputLock);
    if (output->format() == format)
        return true;
    if (!output->reformat(format))
        return false;
    // The output's own lock is taken before the mixer's, never inside it.
    AudioFormat accepted = output->format();
    size_t period = output->periodFrames();
    std::lock_guard<std::mutex> stateGuard(lock);
    outputFormat = accepted;
    periodFrames = period;
    return true;
}

void Mixer::addVoice(Voice* voice) { voices.push_back(voice); }

void Mixer::removeVoice(Voice* voice)
{
    voices.erase(std::remove(voices.begin(), voices.end(), voice), voices.end());
}

size_t Mixer::writeAheadFrames() const
{
    return std::max<size_t>(periodFrames, static_cast<size_t>(outputFormat.rate / 100));
}

void Mixer::commitDeferred()
{
    listener = pendingListener;
    for (Voice* voice : voices)
        voice->applied = voice->pending;
    placementsStale = true;
}

void Mixer::refreshPlacements()
{
    for (Voice* voice : voices)
        if (voice->has3D)
            voice->placement = place(voice->applied, listener, voice->muteAtMax);
    placementsStale = false;
}

void Mixer::feedVoices(size_t frames, int rate)
{
    for (Voice* voice : voices) {
        if (!voice->feed || !voice->playing)
            continue;
        // The frames this call reads: the resampling step's span plus the next frame that
        // interpolation looks at, in one piece so that the feed renders in as few calls as it can.
        uint64_t span = (static_cast<uint64_t>(frames) * voice->rate + rate - 1) / rate + 2;
        voice->feed->feed(*voice, static_cast<uint32_t>(voice->position >> 32),
            static_cast<uint32_t>(std::min<uint64_t>(span, voice->frames - 1)));
    }
}

void Mixer::renderAudio(void* out, size_t frames, const AudioFormat& format)
{
    const int channels = format.channels;
    uint8_t* target = static_cast<uint8_t*>(out);
    std::lock_guard<std::mutex> guard(lock);
    if (placementsStale)
        refreshPlacements();
    feedVoices(frames, format.rate);
    while (frames > 0) {
        size_t count = std::min(frames, passFrames);
        std::fill_n(accumulator.data(), count * channels, 0.0f);
        for (Voice* voice : voices) {
            if (!voice->playing)
                continue;
            float amplitude = voice->amplitude * masterAmplitude;
            float gains[2];
            if (voice->has3D) {
                amplitude *= voice->placement.gain;
                gains[0] = amplitude * (channels == 2 ? voice->placement.left : 1.0f);
                gains[1] = amplitude * (channels == 2 ? voice->placement.right : 1.0f);
            } else {
                gains[0] = gains[1] = amplitude;
            }
            mixVoice(*voice, accumulator.data(), count, channels, format.rate, gains);
        }
        convertOutput(accumulator.data(), count * channels, format.bits, target);
        target += count * format.blockAlign();
        frames -= count;
    }
}

}  // namespace platform::dsound
