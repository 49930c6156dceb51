// The virtual machine's audio device, for tests: its format, whether it exists, rendering on
// demand (the play cursors move exactly by what is rendered), the captured output, and the
// mixer's state behind the DirectSound interfaces.
#pragma once

#include "platform/dsound.h"
#include "platform/machine.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform::testing::audio {

using Format = platform::AudioFormat;

// The device that the next DirectSoundCreate opens (when no sound is open already); with
// `available` false there is no device and DirectSoundCreate fails.
void setDevice(const Format& format, bool available = true);

// Mixes `milliseconds` (rate × ms / 1000 frames) or `frames` into the capture; false when no
// DirectSound device is open.
bool render(uint32_t milliseconds);
bool renderFrames(uint32_t frames);

// What has been rendered since the device opened (or since clearCapture, or since the primary's
// format changed), in `captureFormat`.
Format captureFormat();
std::vector<uint8_t> capture();
// The capture as 16-bit samples (interleaved); empty unless the format is 16-bit.
std::vector<int16_t> capturedSamples();
void clearCapture();
// Writes the capture as a canonical WAV file (for peers such as sox); false on failure.
bool writeCaptureWav(const std::string& path);

// Loses every buffer's memory: Lock, Play and Unlock answer DSERR_BUFFERLOST until Restore.
void loseBuffers();
// Secondary buffers alive (duplicates count), and Unlock calls on them so far.
int liveBuffers();
uint64_t unlockCount();

// The 3D settings in effect for a buffer (the deferred ones only after the commit).
struct Buffer3D {
    float position[3];
    float velocity[3];
    float coneOrientation[3];
    DWORD insideAngle, outsideAngle;
    LONG outsideVolume;
    float minDistance, maxDistance;
    DWORD mode;
};
Buffer3D applied3D(IDirectSound3DBuffer* buffer);

// The listener in effect: position, front, top, velocity.
struct Listener {
    float position[3];
    float front[3];
    float top[3];
    float velocity[3];
};
Listener appliedListener();

}  // namespace platform::testing::audio
