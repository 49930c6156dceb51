// The PCM rules (SoundFormat.h).
#include "sound/SoundFormat.h"

#include <cstdint>

namespace {

// Holds the PCM arithmetic and the flag choices as functions without shared state. A format should
// pass isPlayableFormat first, since the record and the ring size rely on its ranges.
constexpr int userHardware = 1;
constexpr int user3D = 2;

DWORD translate(int userFlags)
{
    DWORD flags = 0;
    if (userFlags & user3D)
        flags |= DSBCAPS_CTRL3D | DSBCAPS_MUTE3DATMAXDISTANCE;
    // Software is the default: 0 gives DSBCAPS_LOCSOFTWARE, while 1 sets no location and leaves
    // the choice to the platform.
    if (!(userFlags & userHardware))
        flags |= DSBCAPS_LOCSOFTWARE;
    return flags;
}

}  // namespace

bool isPlayableFormat(int rate, int bits, int channels)
{
    return rate > 0 && rate <= static_cast<int>(DSBFREQUENCY_MAX) && (bits == 8 || bits == 16)
        && (channels == 1 || channels == 2);
}

std::string unplayableReason(int rate, int bits, int channels)
{
    return "its " + std::to_string(bits) + "-bit " + std::to_string(channels) + "-channel sound at "
        + std::to_string(rate) + " Hz cannot be played (8 or 16 bits, 1 or 2 channels, up to "
        + std::to_string(DSBFREQUENCY_MAX) + " Hz)";
}

WAVEFORMATEX pcmFormat(int rate, int bits, int channels)
{
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = static_cast<WORD>(channels);
    format.nSamplesPerSec = static_cast<DWORD>(rate);
    format.nBlockAlign = static_cast<WORD>(bits * channels / 8);
    format.nAvgBytesPerSec = static_cast<DWORD>(rate * bits * channels / 8);
    format.wBitsPerSample = static_cast<WORD>(bits);
    format.cbSize = 0;
    return format;
}

DWORD clipBufferFlags(int userFlags) { return translate(userFlags) | DSBCAPS_STATIC; }

DWORD streamBufferFlags(int userFlags) { return translate(userFlags & ~userHardware) | DSBCAPS_LOCSOFTWARE; }

DWORD streamBufferBytes(int rate, int bits, int channels)
{
    DWORD bytes = static_cast<DWORD>(rate) * bits * channels / 8;
    DWORD fourBlocks = static_cast<DWORD>(bits * channels / 2);
    const DWORD oneSecond = bytes;
    // For playable formats fourBlocks is 4, 8 or 16, a power of two, so the doubling ends. 22050
    // Hz 8-bit mono leaves 2 over, and one doubling gives 44100.
    if (bytes % fourBlocks != 0) {
        while (bytes % fourBlocks != 0)
            bytes *= 2;
        return bytes;
    }
    // 48000 Hz 16-bit stereo halves from 192000 to 6000 (375 times 16), and the next loop doubles
    // it back to 192000. Zero would halve forever.
    while (bytes % (2 * fourBlocks) == 0)
        bytes /= 2;
    // A ring shorter than the refill interval and lead would play stale sound between passes.
    while (bytes < oneSecond)
        bytes *= 2;
    return bytes;
}

LONG platformVolume(long volume)
{
    // A bare cast could wrap where `long` has 64 bits: 4294967296 would become 0, which is full
    // volume.
    if (volume < INT32_MIN)
        return INT32_MIN;
    if (volume > INT32_MAX)
        return INT32_MAX;
    return static_cast<LONG>(volume);
}
