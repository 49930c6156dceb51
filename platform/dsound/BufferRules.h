// What the primary and the secondary buffers share: the PCM formats the mixer plays, the format
// record GetFormat reports, the checks before a volume change, and the change of a 3D setting
// that waits for the next commit or applies at once.
#pragma once

#include "dsound/Mixer.h"
#include "platform/dsound.h"

#include <mutex>

namespace platform::dsound {

// 8- or 16-bit mono or stereo PCM at a rate DirectSound takes, its block size that of a frame.
bool mixablePcm(const WAVEFORMATEX& format);

// GetFormat of a buffer holding `rate` Hz, `bits`, `channels` PCM: the record in `format`
// (`size` bytes), or with no record the size it needs in `written`.
HRESULT describeFormat(int rate, int bits, int channels, WAVEFORMATEX* format, DWORD size, DWORD* written);

// DS_OK when SetVolume(`volume`) may go ahead on a buffer made with `flags`, else its failure
// (one injected for the test API first).
HRESULT checkVolume(DWORD flags, LONG volume);

// Whether a 3D vector's components are all finite.
bool finite(float x, float y, float z);

// A 3D setting kept twice under the mixer's lock, as the mixer uses it (`applied`) and as the
// next CommitDeferredSettings applies it (`pending`): DS3D_DEFERRED changes the pending one,
// DS3D_IMMEDIATE both, and has the mixer place its voices again.
template <typename Setting, typename Change>
HRESULT change3D(Mixer& mixer, DWORD apply, Setting& pending, Setting& applied, Change change)
{
    if (apply != DS3D_IMMEDIATE && apply != DS3D_DEFERRED)
        return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> guard(mixer.lock);
    change(pending);
    if (apply == DS3D_IMMEDIATE) {
        change(applied);
        mixer.markPlacementsStale();
    }
    return DS_OK;
}

}  // namespace platform::dsound
