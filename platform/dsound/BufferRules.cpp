// The rules both kinds of buffer follow (BufferRules.h).
#include "dsound/BufferRules.h"

#include "host/Fault.h"

#include <cmath>
#include <cstring>

namespace platform::dsound {

// Stateless checks and conversions on PCM formats, volumes and vectors, answering with a bool or a
// DirectSound result code. A format passes only if its block size matches its channels and bits:
// 16-bit stereo needs 2 * 16 / 8 = 4 bytes.
bool mixablePcm(const WAVEFORMATEX& format)
{
    return format.wFormatTag == WAVE_FORMAT_PCM && (format.nChannels == 1 || format.nChannels == 2)
        && (format.wBitsPerSample == 8 || format.wBitsPerSample == 16)
        && format.nSamplesPerSec >= DSBFREQUENCY_MIN && format.nSamplesPerSec <= DSBFREQUENCY_MAX
        && format.nBlockAlign == format.nChannels * format.wBitsPerSample / 8;
}

HRESULT describeFormat(int rate, int bits, int channels, WAVEFORMATEX* format, DWORD size, DWORD* written)
{
    if (!format) {
        if (!written)
            return DSERR_INVALIDPARAM;
        *written = sizeof(WAVEFORMATEX);
        return DS_OK;
    }
    if (size < sizeof(WAVEFORMATEX))
        return DSERR_INVALIDPARAM;
    // For 44100 Hz, 16-bit stereo this gives 4 bytes a frame and 176400 bytes a second.
    const int blockAlign = channels * bits / 8;
    WAVEFORMATEX out{};
    out.wFormatTag = WAVE_FORMAT_PCM;
    out.nChannels = static_cast<WORD>(channels);
    out.nSamplesPerSec = static_cast<DWORD>(rate);
    out.nAvgBytesPerSec = static_cast<DWORD>(rate * blockAlign);
    out.nBlockAlign = static_cast<WORD>(blockAlign);
    out.wBitsPerSample = static_cast<WORD>(bits);
    // Exactly sizeof(WAVEFORMATEX) bytes are written, even when the caller's record is larger;
    // cbSize stays 0 from the initializer.
    std::memcpy(format, &out, sizeof out);
    if (written)
        *written = sizeof out;
    return DS_OK;
}

HRESULT checkVolume(DWORD flags, LONG volume)
{
    if (HRESULT injected = fault::take("IDirectSoundBuffer::SetVolume"))
        return injected;
    // Tested before the range, so a buffer without volume control reports that even for a volume
    // out of range.
    if (!(flags & DSBCAPS_CTRLVOLUME))
        return DSERR_CONTROLUNAVAIL;
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX)
        return DSERR_INVALIDPARAM;
    return DS_OK;
}

bool finite(float x, float y, float z) { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }

}  // namespace platform::dsound
