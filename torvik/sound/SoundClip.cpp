// Clips (SoundClip.h): creation from memory, the watcher of a clip that releases itself, and
// the two newSoundClip factories.
#include "sound/SoundClip.h"

#include "core/Tracking.h"
#include "sound/CurrentDevice.h"
#include "sound/SoundFormat.h"
#include "torvik/SoundDevice.h"

#include <algorithm>
#include <cstring>
#include <istream>
#include <new>
#include <vector>

namespace {

// How often the watcher looks at the clip.
constexpr DWORD watchIntervalMs = 50;
// Reading grows the clip's bytes by this much at a time, so a size that lies costs no more
// memory than the data that is really there.
constexpr size_t readStep = 64 * 1024;

}  // namespace

SoundClip::SoundClip(
    SoundDevice* device, const char* data, DWORD size, const WAVEFORMATEX& format, int userFlags, int copies)
    : SoundBufferImpl(device, size, clipBufferFlags(userFlags), format, copies)
{
    if (!buffers[0])
        return;
    void* part1 = nullptr;
    void* part2 = nullptr;
    DWORD bytes1 = 0;
    DWORD bytes2 = 0;
    lastResult = buffers[0]->Lock(0, size, &part1, &bytes1, &part2, &bytes2, DSBLOCK_ENTIREBUFFER);
    if (FAILED(lastResult.load()))
        return;
    std::memcpy(part1, data, std::min(size, bytes1));
    lastResult = buffers[0]->Unlock(part1, bytes1, part2, bytes2);
}

int SoundClip::release()
{
    if (watching.load()) {
        endRequested = true;
        return 0;
    }
    return finishRelease();
}

void SoundClip::startWatcher()
{
    if (watching.exchange(true))
        return;
    watchedCopy = current;
    HANDLE handle = CreateThread(nullptr, 0, &SoundClip::watcherMain, this, 0, nullptr);
    if (!handle) {
        watching = false;
        return;
    }
    SetThreadPriority(handle, THREAD_PRIORITY_ABOVE_NORMAL);
    CloseHandle(handle);
}

DWORD SoundClip::watcherMain(LPVOID clip)
{
    static_cast<SoundClip*>(clip)->watch();
    return 0;
}

void SoundClip::watch()
{
    IDirectSoundBuffer* watched = buffers[watchedCopy];
    for (;;) {
        Sleep(watchIntervalMs);
        if (endRequested.load())
            watched->Stop();
        DWORD status = 0;
        if (FAILED(watched->GetStatus(&status)) || !(status & DSBSTATUS_PLAYING))
            break;
    }
    playing = 0;
    // The end stays the watcher's until the clip is gone: were `watching` cleared first, a
    // release by the caller in between would delete the clip as well.
    if (unregisterInterface(this) == 0) {
        delete this;
        return;
    }
    watching = false;
}

namespace {

SoundBuffer* makeClip(const char* data, int size, int rate, int bits, int channels, int flags, int copies)
{
    SoundDevice* device = currentSoundDevice();
    if (!device || copies < 1 || size < 0 || !isPlayableFormat(rate, bits, channels))
        return nullptr;
    WAVEFORMATEX format = pcmFormat(rate, bits, channels);
    auto* clip = new (std::nothrow) SoundClip(device, data, static_cast<DWORD>(size), format, flags, copies);
    if (!clip)
        return nullptr;
    registerInterface(clip);
    return clip;
}

}  // namespace

SoundBuffer* newSoundClip(char* data, int size, int rate, int bits, int channels, int flags, int copies)
{
    if (!data && size > 0)
        return nullptr;
    return makeClip(data, size, rate, bits, channels, flags, copies);
}

SoundBuffer* newSoundClip(std::istream* in, int size, int rate, int bits, int channels, int flags, int copies)
{
    if (!in || !currentSoundDevice() || copies < 1 || size < 0 || !isPlayableFormat(rate, bits, channels))
        return nullptr;
    // The clip is as long as what the stream really holds, up to `size`.
    std::vector<char> bytes;
    size_t wanted = static_cast<size_t>(size);
    while (bytes.size() < wanted && *in) {
        size_t start = bytes.size();
        size_t step = std::min(readStep, wanted - start);
        bytes.resize(start + step);
        in->read(bytes.data() + start, static_cast<std::streamsize>(step));
        bytes.resize(start + static_cast<size_t>(in->gcount()));
    }
    return makeClip(bytes.data(), static_cast<int>(bytes.size()), rate, bits, channels, flags, copies);
}
