// What the mixer knows of one secondary buffer: its memory (shared with duplicates), its PCM
// layout, and the play state, volume and 3D settings that the caller's thread changes under the
// mixer's lock while the device's thread mixes.
#pragma once

#include "dsound/Spatial.h"
#include "platform/dsound.h"

#include <cstdint>
#include <memory>

namespace platform::dsound {

class BufferFeed;

// The bytes of a buffer, and the same samples as floats on the 16-bit scale for the mixer. The
// owner writes the bytes between Lock and Unlock without any lock; Unlock (under the mixer's
// lock) brings the floats up to date, so the mixer never reads bytes being written.
struct Memory {
    Memory(DWORD size, int bits);
    bool ok() const { return words != nullptr && samples != nullptr; }
    uint8_t* bytes() { return reinterpret_cast<uint8_t*>(words.get()); }
    // Converts the samples touched by `count` bytes from `offset` on.
    void refresh(DWORD offset, DWORD count);
    void clear();

    std::unique_ptr<int16_t[]> words;  // 16-bit storage so that 16-bit samples are read aligned
    std::unique_ptr<float[]> samples;  // one float per sample
    DWORD size;
    int bits;
    bool lost = false;  // guarded by the mixer's lock
};

// The DirectSound object that made a buffer. Its buffers end with it, as the platform's do: they
// fall silent and refuse to be locked, played or asked for their state.
struct Owner {
    bool released = false;  // guarded by the mixer's lock
};

struct Voice {
    std::shared_ptr<Memory> memory;
    std::shared_ptr<Owner> owner;
    int rate = 0;
    int bits = 0;
    int channels = 0;
    int blockAlign = 0;
    uint32_t frames = 0;
    bool has3D = false;
    bool muteAtMax = false;

    // Guarded by the mixer's lock.
    bool playing = false;
    bool looping = false;
    uint64_t position = 0;  // frames, 32.32 fixed point
    LONG volume = DSBVOLUME_MAX;
    float amplitude = 1;
    Source3D applied;  // what the mixer uses
    Source3D pending;  // what the next CommitDeferredSettings applies
    Placement placement;
    BufferFeed* feed = nullptr;  // fills the memory just ahead of the mix (dsound/Feed.h)
};

}  // namespace platform::dsound
