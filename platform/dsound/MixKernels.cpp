// The mixer's inner loops (MixKernels.h). Samples are summed as floats on the 16-bit scale, so
// a sample that meets the output at full volume and the device's rate comes out unchanged.
#include "dsound/MixKernels.h"

#include <algorithm>
#include <cstring>

namespace platform::dsound {

namespace {

constexpr float fractionScale = 1.0f / 4294967296.0f;

inline float toFloat(float sample) { return sample; }

// Mixes `count` frames; every frame read (idx and idx + 1) must lie inside `src`.
template <typename S, int SrcChannels, int OutChannels>
uint64_t run(const S* src, uint64_t position, uint64_t step, size_t count, float* acc, const float* gains)
{
    const float g0 = gains[0];
    const float g1 = gains[1];
    for (size_t i = 0; i < count; ++i) {
        size_t index = static_cast<size_t>(position >> 32);
        float f = static_cast<float>(static_cast<uint32_t>(position)) * fractionScale;
        if constexpr (SrcChannels == 1) {
            float s0 = toFloat(src[index]);
            float s = s0 + (toFloat(src[index + 1]) - s0) * f;
            if constexpr (OutChannels == 2) {
                acc[2 * i] += s * g0;
                acc[2 * i + 1] += s * g1;
            } else {
                acc[i] += s * g0;
            }
        } else {
            float l0 = toFloat(src[2 * index]);
            float r0 = toFloat(src[2 * index + 1]);
            float l = (l0 + (toFloat(src[2 * index + 2]) - l0) * f) * g0;
            float r = (r0 + (toFloat(src[2 * index + 3]) - r0) * f) * g1;
            if constexpr (OutChannels == 2) {
                acc[2 * i] += l;
                acc[2 * i + 1] += r;
            } else {
                acc[i] += (l + r) * 0.5f;
            }
        }
        position += step;
    }
    return position;
}

template <typename S, int SrcChannels, int OutChannels>
void mixTyped(Voice& voice, float* acc, size_t frames, uint64_t step, const float* gains)
{
    const S* src = voice.memory->samples.get();
    const uint32_t length = voice.frames;
    const uint64_t end = static_cast<uint64_t>(length) << 32;
    const uint64_t lastFrame = static_cast<uint64_t>(length - 1) << 32;
    while (frames > 0 && voice.playing) {
        uint64_t position = voice.position;
        if (position < lastFrame) {
            // Every frame before the last one has its successor in memory.
            size_t count = static_cast<size_t>(std::min<uint64_t>((lastFrame - position + step - 1) / step, frames));
            voice.position = run<S, SrcChannels, OutChannels>(src, position, step, count, acc, gains);
            acc += count * OutChannels;
            frames -= count;
        } else {
            // The last frame interpolates towards the first (looping) or holds (playing out).
            S pair[2 * SrcChannels];
            std::memcpy(pair, src + (length - 1) * SrcChannels, sizeof(S) * SrcChannels);
            std::memcpy(pair + SrcChannels, voice.looping ? src : src + (length - 1) * SrcChannels,
                sizeof(S) * SrcChannels);
            voice.position = lastFrame + run<S, SrcChannels, OutChannels>(pair, position - lastFrame, step, 1, acc, gains);
            acc += OutChannels;
            frames -= 1;
        }
        if (voice.position >= end) {
            if (voice.looping) {
                voice.position %= end;
            } else {
                voice.playing = false;
                voice.position = 0;
            }
        }
    }
}

template <typename S>
void mixFormat(Voice& voice, float* acc, size_t frames, int outChannels, uint64_t step, const float* gains)
{
    if (voice.channels == 1)
        outChannels == 2 ? mixTyped<S, 1, 2>(voice, acc, frames, step, gains)
                         : mixTyped<S, 1, 1>(voice, acc, frames, step, gains);
    else
        outChannels == 2 ? mixTyped<S, 2, 2>(voice, acc, frames, step, gains)
                         : mixTyped<S, 2, 1>(voice, acc, frames, step, gains);
}

void skip(Voice& voice, size_t frames, uint64_t step)
{
    const uint64_t end = static_cast<uint64_t>(voice.frames) << 32;
    voice.position += frames * step;
    if (voice.position < end)
        return;
    if (voice.looping) {
        voice.position %= end;
    } else {
        voice.playing = false;
        voice.position = 0;
    }
}

}  // namespace

void mixVoice(Voice& voice, float* accumulator, size_t frames, int outChannels, int outRate, const float gains[2])
{
    if (!voice.playing || voice.frames == 0 || outRate <= 0)
        return;
    const uint64_t step = (static_cast<uint64_t>(voice.rate) << 32) / static_cast<uint64_t>(outRate);
    if (gains[0] == 0 && gains[1] == 0) {
        skip(voice, frames, step);
        return;
    }
    mixFormat<float>(voice, accumulator, frames, outChannels, step, gains);
}

void convertOutput(const float* accumulator, size_t samples, int bits, void* out)
{
    // Clipped first, then offset so that truncation rounds to nearest for either sign.
    if (bits == 16) {
        int16_t* target = static_cast<int16_t*>(out);
        for (size_t i = 0; i < samples; ++i) {
            float v = std::clamp(accumulator[i], -32768.0f, 32767.0f);
            target[i] = static_cast<int16_t>(static_cast<int>(v + 32768.5f) - 32768);
        }
    } else {
        uint8_t* target = static_cast<uint8_t*>(out);
        for (size_t i = 0; i < samples; ++i) {
            float v = std::clamp(accumulator[i] * (1.0f / 256.0f), -128.0f, 127.0f);
            target[i] = static_cast<uint8_t>(static_cast<int>(v + 128.5f));
        }
    }
}

}  // namespace platform::dsound
