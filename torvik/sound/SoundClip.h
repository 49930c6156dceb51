// A clip: the whole sound in one static platform buffer, in `copies` copies that share its
// memory so that it can overlap itself, and the watcher that ends a clip set to release itself.
#pragma once

#include "sound/SoundBufferImpl.h"

#include <atomic>

class SoundClip final : public SoundBufferImpl {
public:
    // A clip of `size` bytes copied from `data` (the format and copy count already checked).
    SoundClip(SoundDevice* device, const char* data, DWORD size, const WAVEFORMATEX& format, int userFlags,
        int copies);

    // While the watcher runs, the watcher owns the end: a release by the caller only asks it to
    // stop the sound, and the watcher releases the clip at its next look.
    int release() override;

private:
    ~SoundClip() override = default;

    void startWatcher() override;
    static DWORD watcherMain(LPVOID clip);
    void watch();

    std::atomic<bool> watching{false};
    std::atomic<bool> endRequested{false};
    int watchedCopy = 0;
};
