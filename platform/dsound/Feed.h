// A writer that keeps a buffer's memory filled just ahead of what the mixer reads: the music
// stand-in's synthesizer ports render into DirectSound buffers this way. The mixer asks the feed
// under its lock right before it mixes the buffer, so what sounds was rendered for exactly that
// moment, whether the real device or the virtual machine's render pulls.
#pragma once

#include "dsound/Voice.h"
#include "platform/dsound.h"

#include <cstdint>

namespace platform::dsound {

class BufferFeed {
public:
    // Makes the `frames` frames from frame `playFrame` of `voice`'s ring on (wrapping) hold
    // sound: writes those not written yet into the memory's bytes and refreshes them. Called
    // with the mixer's lock held: it must not call back into the sound stand-in.
    virtual void feed(Voice& voice, uint32_t playFrame, uint32_t frames) = 0;

protected:
    ~BufferFeed() = default;
};

// Attaches `feed` to `buffer` (null detaches); false when the buffer is not a secondary buffer of
// the stand-in. Once it returns, the mixer no longer calls a feed it replaced.
bool setBufferFeed(IDirectSoundBuffer* buffer, BufferFeed* feed);

}  // namespace platform::dsound
