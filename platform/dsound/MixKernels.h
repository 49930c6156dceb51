// The inner loops of the mixer: one voice resampled (linear interpolation, 32.32 fixed-point
// position) and added into a float accumulator of interleaved output frames.
#pragma once

#include "dsound/Voice.h"

#include <cstddef>

namespace platform::dsound {

// Adds `frames` output frames of `voice` at `outRate` into `accumulator` (interleaved,
// `outChannels` wide), weighted by `gains` (mono source: left and right weight; stereo source:
// weight of its left and of its right channel). Moves the voice's position on, wrapping when it
// loops; a voice that is not looping stops and rewinds at its end. Silent voices only move on.
void mixVoice(
    Voice& voice, float* accumulator, size_t frames, int outChannels, int outRate, const float gains[2]);

// Writes `samples` accumulated samples as 8- or 16-bit PCM, rounded and clipped.
void convertOutput(const float* accumulator, size_t samples, int bits, void* out);

}  // namespace platform::dsound
