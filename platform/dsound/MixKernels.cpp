// The mixer's inner loops (MixKernels.h). Samples are summed as floats on the 16-bit scale, so
// a sample that meets the output at full volume and the device's rate comes out unchanged.
#include "dsound/MixKernels.h"

#include "platform/dispatch.h"

#include <algorithm>
#include <cstring>
#include <immintrin.h>

namespace platform::dsound {

namespace {

// The interpolation weight is the top 24 bits of the position's fraction, which a float holds
// exactly: the wide kernels compute the very same weight as the scalar loop, so every level
// mixes bit for bit alike.
constexpr float fractionScale = 1.0f / 16777216.0f;

inline float weightOf(uint64_t position)
{
    return static_cast<float>(static_cast<uint32_t>(position) >> 8) * fractionScale;
}

inline float toFloat(float sample) { return sample; }

// Mixes `count` frames; every frame read (idx and idx + 1) must lie inside `src`.
template <typename S, int SrcChannels, int OutChannels>
uint64_t run(const S* src, uint64_t position, uint64_t step, size_t count, float* acc, const float* gains)
{
    const float g0 = gains[0];
    const float g1 = gains[1];
    for (size_t i = 0; i < count; ++i) {
        size_t index = static_cast<size_t>(position >> 32);
        float f = weightOf(position);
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

// The hot loops, a vector of frames at a time. The loop of 3D sound, a mono source into stereo
// output: the positions, indexes and weights of the frames, the two neighbours of each, then the
// same arithmetic as the scalar loop in the same order.
using MixLoop = uint64_t (*)(const float*, uint64_t, uint64_t, size_t, float*, const float*);

uint64_t monoToStereoSse2(
    const float* src, uint64_t position, uint64_t step, size_t count, float* acc, const float* gains)
{
    const __m128 g0 = _mm_set1_ps(gains[0]);
    const __m128 g1 = _mm_set1_ps(gains[1]);
    const __m128 scale = _mm_set1_ps(fractionScale);
    size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const uint64_t p0 = position, p1 = p0 + step, p2 = p1 + step, p3 = p2 + step;
        const float* at0 = src + (p0 >> 32);
        const float* at1 = src + (p1 >> 32);
        const float* at2 = src + (p2 >> 32);
        const float* at3 = src + (p3 >> 32);
        __m128 a = _mm_set_ps(at3[0], at2[0], at1[0], at0[0]);
        __m128 b = _mm_set_ps(at3[1], at2[1], at1[1], at0[1]);
        __m128i w = _mm_set_epi32(static_cast<int32_t>(static_cast<uint32_t>(p3) >> 8),
            static_cast<int32_t>(static_cast<uint32_t>(p2) >> 8),
            static_cast<int32_t>(static_cast<uint32_t>(p1) >> 8),
            static_cast<int32_t>(static_cast<uint32_t>(p0) >> 8));
        __m128 f = _mm_mul_ps(_mm_cvtepi32_ps(w), scale);
        __m128 s = _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), f));
        __m128 left = _mm_mul_ps(s, g0);
        __m128 right = _mm_mul_ps(s, g1);
        _mm_storeu_ps(acc + 2 * i, _mm_add_ps(_mm_loadu_ps(acc + 2 * i), _mm_unpacklo_ps(left, right)));
        _mm_storeu_ps(
            acc + 2 * i + 4, _mm_add_ps(_mm_loadu_ps(acc + 2 * i + 4), _mm_unpackhi_ps(left, right)));
        position = p3 + step;
    }
    return run<float, 1, 2>(src, position, step, count - i, acc + 2 * i, gains);
}

// The last source frame that `count` frames from `position` read (each frame and its successor):
// as far as a kernel may load without leaving the caller's run.
inline uint64_t lastRead(uint64_t position, uint64_t step, size_t count)
{
    return ((position + (count - 1) * step) >> 32) + 1;
}

// The 32.32 offsets of eight frames from the whole part of the first one's position, in two
// vectors of four 64-bit lanes that hold frames 0, 1, 4, 5 and 2, 3, 6, 7: so ordered, one
// shuffle picks the eight fractions in frame order, another the eight whole parts.
struct EightOffsets {
    __m256i fraction;
    __m256i index;
};

__attribute__((target("avx2"))) inline EightOffsets offsetsOf(
    uint64_t position, __m256i stepsA, __m256i stepsB)
{
    const __m256i start = _mm256_set1_epi64x(static_cast<uint32_t>(position));
    const __m256 a = _mm256_castsi256_ps(_mm256_add_epi64(start, stepsA));
    const __m256 b = _mm256_castsi256_ps(_mm256_add_epi64(start, stepsB));
    return {_mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0))),
        _mm256_castps_si256(_mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1)))};
}

// Adds eight mono samples `s` into eight interleaved stereo frames at `acc`, weighted left and
// right.
__attribute__((target("avx2"))) inline void addStereo(float* acc, __m256 s, __m256 g0, __m256 g1)
{
    __m256 left = _mm256_mul_ps(s, g0);
    __m256 right = _mm256_mul_ps(s, g1);
    // Interleaved per 128-bit lane: frames 0, 1, 4, 5 and 2, 3, 6, 7; put back in order.
    __m256 low = _mm256_unpacklo_ps(left, right);
    __m256 high = _mm256_unpackhi_ps(left, right);
    _mm256_storeu_ps(acc, _mm256_add_ps(_mm256_loadu_ps(acc), _mm256_permute2f128_ps(low, high, 0x20)));
    _mm256_storeu_ps(
        acc + 8, _mm256_add_ps(_mm256_loadu_ps(acc + 8), _mm256_permute2f128_ps(low, high, 0x31)));
}

// Eight frames at a time. At a step of at most one source frame (the same rate or a higher
// output rate, where most 3D sound plays), eight frames and their successors lie within nine
// samples from the first frame's: two loads of that window and two permutes take the place of
// sixteen scalar loads. Elsewhere the neighbours are loaded one by one: the processor's gather
// instructions are far slower than plain loads on many machines (microcode that guards them).
__attribute__((target("avx2"))) uint64_t monoToStereoAvx2(
    const float* src, uint64_t position, uint64_t step, size_t count, float* acc, const float* gains)
{
    const __m256 g0 = _mm256_set1_ps(gains[0]);
    const __m256 g1 = _mm256_set1_ps(gains[1]);
    const __m256 scale = _mm256_set1_ps(fractionScale);
    size_t i = 0;
    if (step <= (uint64_t(1) << 32) && count >= 8) {
        const uint64_t top = lastRead(position, step, count);
        const auto s = static_cast<int64_t>(step);
        const __m256i stepsA = _mm256_set_epi64x(5 * s, 4 * s, s, 0);
        const __m256i stepsB = _mm256_set_epi64x(7 * s, 6 * s, 3 * s, 2 * s);
        for (; i + 8 <= count && (position >> 32) + 8 <= top; i += 8) {
            const float* window = src + (position >> 32);
            EightOffsets offsets = offsetsOf(position, stepsA, stepsB);
            __m256 a = _mm256_permutevar8x32_ps(_mm256_loadu_ps(window), offsets.index);
            __m256 b = _mm256_permutevar8x32_ps(_mm256_loadu_ps(window + 1), offsets.index);
            __m256 f = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_srli_epi32(offsets.fraction, 8)), scale);
            addStereo(acc + 2 * i, _mm256_add_ps(a, _mm256_mul_ps(_mm256_sub_ps(b, a), f)), g0, g1);
            position += 8 * step;
        }
    }
    for (; i + 8 <= count; i += 8) {
        uint64_t p[8];
        for (int k = 0; k < 8; ++k)
            p[k] = position + k * step;
        const float* at[8];
        for (int k = 0; k < 8; ++k)
            at[k] = src + (p[k] >> 32);
        __m256 a
            = _mm256_set_ps(at[7][0], at[6][0], at[5][0], at[4][0], at[3][0], at[2][0], at[1][0], at[0][0]);
        __m256 b
            = _mm256_set_ps(at[7][1], at[6][1], at[5][1], at[4][1], at[3][1], at[2][1], at[1][1], at[0][1]);
        __m256i w = _mm256_srli_epi32(
            _mm256_set_epi32(static_cast<int32_t>(p[7]), static_cast<int32_t>(p[6]),
                static_cast<int32_t>(p[5]), static_cast<int32_t>(p[4]), static_cast<int32_t>(p[3]),
                static_cast<int32_t>(p[2]), static_cast<int32_t>(p[1]), static_cast<int32_t>(p[0])),
            8);
        __m256 f = _mm256_mul_ps(_mm256_cvtepi32_ps(w), scale);
        addStereo(acc + 2 * i, _mm256_add_ps(a, _mm256_mul_ps(_mm256_sub_ps(b, a), f)), g0, g1);
        position += 8 * step;
    }
    return run<float, 1, 2>(src, position, step, count - i, acc + 2 * i, gains);
}

constexpr dispatch::Family<MixLoop> monoToStereoKernels{monoToStereoSse2, monoToStereoAvx2};

// At the output's own rate every frame falls on a source frame (a step of one frame from a whole
// position): the weight is 0, and as the samples are whole numbers, the interpolation gives each
// sample itself. They are weighted and added as they stand.
inline bool onSourceFrames(uint64_t position, uint64_t step)
{
    return step == (uint64_t(1) << 32) && static_cast<uint32_t>(position) == 0;
}

// A stereo source into stereo output, two frames a step: one load gives a frame's pair of
// samples and its successor's, weighted as the scalar loop does.
inline __attribute__((always_inline)) uint64_t stereoToStereo(
    const float* src, uint64_t position, uint64_t step, size_t count, float* acc, const float* gains)
{
    const __m128 g = _mm_set_ps(gains[1], gains[0], gains[1], gains[0]);
    size_t i = 0;
    if (onSourceFrames(position, step)) {
        const float* from = src + 2 * (position >> 32);
        for (; i + 2 <= count; i += 2)
            _mm_storeu_ps(acc + 2 * i,
                _mm_add_ps(_mm_loadu_ps(acc + 2 * i), _mm_mul_ps(_mm_loadu_ps(from + 2 * i), g)));
        position += i * step;
        return run<float, 2, 2>(src, position, step, count - i, acc + 2 * i, gains);
    }
    const __m128 scale = _mm_set1_ps(fractionScale);
    for (; i + 2 <= count; i += 2) {
        const uint64_t p0 = position, p1 = p0 + step;
        __m128 v0 = _mm_loadu_ps(src + 2 * (p0 >> 32));  // l, r of the frame, then of its successor
        __m128 v1 = _mm_loadu_ps(src + 2 * (p1 >> 32));
        __m128 a = _mm_movelh_ps(v0, v1);
        __m128 b = _mm_movehl_ps(v1, v0);
        int32_t w0 = static_cast<int32_t>(static_cast<uint32_t>(p0) >> 8);
        int32_t w1 = static_cast<int32_t>(static_cast<uint32_t>(p1) >> 8);
        __m128 f = _mm_mul_ps(_mm_cvtepi32_ps(_mm_set_epi32(w1, w1, w0, w0)), scale);
        __m128 s = _mm_mul_ps(_mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), f)), g);
        _mm_storeu_ps(acc + 2 * i, _mm_add_ps(_mm_loadu_ps(acc + 2 * i), s));
        position = p1 + step;
    }
    return run<float, 2, 2>(src, position, step, count - i, acc + 2 * i, gains);
}

uint64_t stereoToStereoSse2(
    const float* src, uint64_t position, uint64_t step, size_t count, float* acc, const float* gains)
{
    return stereoToStereo(src, position, step, count, acc, gains);
}

// Four frames at a time at a step of at most one source frame: the four frames and their
// successors lie within five frames from the first one's, read by two loads and picked by
// two permutes, as in the mono loop.
__attribute__((target("avx2"))) uint64_t stereoToStereoAvx2(
    const float* src, uint64_t position, uint64_t step, size_t count, float* acc, const float* gains)
{
    size_t i = 0;
    if (step <= (uint64_t(1) << 32) && !onSourceFrames(position, step) && count >= 4) {
        const uint64_t top = lastRead(position, step, count);
        const auto s = static_cast<int64_t>(step);
        const __m256i steps = _mm256_set_epi64x(3 * s, 2 * s, s, 0);
        const __m256i sides = _mm256_set_epi32(1, 0, 1, 0, 1, 0, 1, 0);
        const __m256 g
            = _mm256_set_ps(gains[1], gains[0], gains[1], gains[0], gains[1], gains[0], gains[1], gains[0]);
        const __m256 scale = _mm256_set1_ps(fractionScale);
        for (; i + 4 <= count && (position >> 32) + 4 <= top; i += 4) {
            const float* window = src + 2 * (position >> 32);
            // Each frame's whole part and fraction twice: once for its left, once for its right.
            __m256i offsets = _mm256_add_epi64(_mm256_set1_epi64x(static_cast<uint32_t>(position)), steps);
            __m256i index = _mm256_add_epi32(
                _mm256_slli_epi32(_mm256_shuffle_epi32(offsets, _MM_SHUFFLE(3, 3, 1, 1)), 1), sides);
            __m256i fraction = _mm256_shuffle_epi32(offsets, _MM_SHUFFLE(2, 2, 0, 0));
            __m256 a = _mm256_permutevar8x32_ps(_mm256_loadu_ps(window), index);
            __m256 b = _mm256_permutevar8x32_ps(_mm256_loadu_ps(window + 2), index);
            __m256 f = _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_srli_epi32(fraction, 8)), scale);
            __m256 v = _mm256_mul_ps(_mm256_add_ps(a, _mm256_mul_ps(_mm256_sub_ps(b, a), f)), g);
            _mm256_storeu_ps(acc + 2 * i, _mm256_add_ps(_mm256_loadu_ps(acc + 2 * i), v));
            position += 4 * step;
        }
    }
    return stereoToStereo(src, position, step, count - i, acc + 2 * i, gains);
}

constexpr dispatch::Family<MixLoop> stereoToStereoKernels{stereoToStereoSse2, stereoToStereoAvx2};

// The loop of one run of frames: the wide kernels where there are some, the scalar one otherwise.
template <typename S, int SrcChannels, int OutChannels>
uint64_t runFrames(
    const S* src, uint64_t position, uint64_t step, size_t count, float* acc, const float* gains)
{
    if constexpr (SrcChannels == 1 && OutChannels == 2)
        return dispatch::pick(monoToStereoKernels)(src, position, step, count, acc, gains);
    if constexpr (SrcChannels == 2 && OutChannels == 2)
        return dispatch::pick(stereoToStereoKernels)(src, position, step, count, acc, gains);
    return run<S, SrcChannels, OutChannels>(src, position, step, count, acc, gains);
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
            size_t count
                = static_cast<size_t>(std::min<uint64_t>((lastFrame - position + step - 1) / step, frames));
            voice.position = runFrames<S, SrcChannels, OutChannels>(src, position, step, count, acc, gains);
            acc += count * OutChannels;
            frames -= count;
        } else {
            // The last frame interpolates towards the first (looping) or holds (playing out).
            S pair[2 * SrcChannels];
            std::memcpy(pair, src + (length - 1) * SrcChannels, sizeof(S) * SrcChannels);
            std::memcpy(pair + SrcChannels, voice.looping ? src : src + (length - 1) * SrcChannels,
                sizeof(S) * SrcChannels);
            voice.position = lastFrame
                + run<S, SrcChannels, OutChannels>(pair, position - lastFrame, step, 1, acc, gains);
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

void mixVoice(
    Voice& voice, float* accumulator, size_t frames, int outChannels, int outRate, const float gains[2])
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
    // Clipped first, then offset so that truncation rounds to nearest for either sign. The wide
    // loop does the very same operations on eight samples a step (the baseline's: no level to
    // pick), the rest go one by one.
    size_t i = 0;
    if (bits == 16) {
        int16_t* target = static_cast<int16_t*>(out);
        auto rounded = [](const float* from) {
            __m128 v
                = _mm_min_ps(_mm_max_ps(_mm_loadu_ps(from), _mm_set1_ps(-32768.0f)), _mm_set1_ps(32767.0f));
            return _mm_sub_epi32(
                _mm_cvttps_epi32(_mm_add_ps(v, _mm_set1_ps(32768.5f))), _mm_set1_epi32(32768));
        };
        for (; i + 8 <= samples; i += 8)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i),
                _mm_packs_epi32(rounded(accumulator + i), rounded(accumulator + i + 4)));
        for (; i < samples; ++i) {
            float v = std::clamp(accumulator[i], -32768.0f, 32767.0f);
            target[i] = static_cast<int16_t>(static_cast<int>(v + 32768.5f) - 32768);
        }
    } else {
        uint8_t* target = static_cast<uint8_t*>(out);
        for (; i < samples; ++i) {
            float v = std::clamp(accumulator[i] * (1.0f / 256.0f), -128.0f, 127.0f);
            target[i] = static_cast<uint8_t>(static_cast<int>(v + 128.5f));
        }
    }
}

}  // namespace platform::dsound
