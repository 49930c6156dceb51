// The one mixer of the process: every secondary buffer's voice, the listener and the master
// volume, summed into the audio device's format whenever the device pulls. The caller's threads
// take `lock` only for short state changes (never across a Lock...Unlock of buffer memory); the
// device's thread holds it while it mixes one period.
#pragma once

#include "backend/Audio.h"
#include "dsound/Spatial.h"
#include "dsound/Voice.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace platform::dsound {

class Mixer final : public AudioSource {
public:
    // The open mixer, or a new one on the backend's audio device; null when there is no device.
    static std::shared_ptr<Mixer> acquire();
    // The open mixer, if any (for the test API).
    static std::shared_ptr<Mixer> current();

    Mixer();
    ~Mixer();

    void renderAudio(void* out, size_t frames, const AudioFormat& format) override;

    // ---- Called with `lock` held ----
    void addVoice(Voice* voice);
    void removeVoice(Voice* voice);
    // Output frames between the play and write cursors: the device's period, at least 10 ms.
    size_t writeAheadFrames() const;
    int outputRate() const { return outputFormat.rate; }
    // Applies every deferred listener and buffer setting.
    void commitDeferred();
    void markPlacementsStale() { placementsStale = true; }

    // ---- Called without `lock` ----
    AudioFormat format();
    // Asks the device for a new output format; false when it refuses.
    bool reformat(const AudioFormat& format);

    std::mutex lock;
    std::vector<Voice*> voices;
    LONG masterVolume = DSBVOLUME_MAX;
    float masterAmplitude = 1;
    Listener3D listener;
    Listener3D pendingListener;
    uint64_t unlocks = 0;  // Unlock calls on secondary buffers, for tests that wait on writers

private:
    bool open();
    void refreshPlacements();
    // Lets the feeds of playing voices (dsound/Feed.h) write what the next `frames` output frames
    // at `rate` will read.
    void feedVoices(size_t frames, int rate);

    bool placementsStale = true;
    AudioFormat outputFormat;  // guarded by `lock`, as the device last accepted it
    size_t periodFrames = 0;  // guarded by `lock`
    std::vector<float> accumulator;
    std::mutex outputLock;  // serialises reformat against itself; never held while rendering
    // Last member: destroyed first, so that no pull runs into a half-destroyed mixer.
    std::unique_ptr<AudioOutput> output;
};

}  // namespace platform::dsound
