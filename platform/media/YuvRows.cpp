// The YUV row loops (YuvRows.h). Both follow the same steps on 16-bit values: luma and chroma
// moved to six fraction bits, the chroma terms as an integer multiple plus a rounded fraction
// (the rounding of pmulhrsw), sums that saturate, then rounding to whole steps and clamping. The
// AVX2 loop takes 32 pixels at once: even and odd pixels in separate lanes, so the pair that
// shares a chroma sample needs no shuffle, and the three channels are interleaved by byte
// shuffles at the end.
#include "media/YuvRows.h"

#include "platform/dispatch.h"

#include <algorithm>
#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace platform::media {

namespace {

int16_t saturated(int value) { return static_cast<int16_t>(std::clamp(value, -32768, 32767)); }

// pmulhrsw: the product in 1/32768, rounded.
int16_t fraction(int16_t value, int16_t scale)
{
    return static_cast<int16_t>((value * scale + 0x4000) >> 15);
}

uint8_t toByte(int16_t value)
{
    return static_cast<uint8_t>(std::clamp(fraction(value, 512), int16_t{0}, int16_t{255}));
}

}  // namespace

YuvMatrix bt601(bool fullRange)
{
    if (fullRange)
        return {0, 0, 1, 13173, -11277, -23401, 1, 25297};
    return {16, 5387, 1, 19531, -12837, -26639, 2, 565};
}

void yuvRowScalar(
    const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* bgr, size_t width, const YuvMatrix& m)
{
    for (size_t x = 0; x < width; ++x, bgr += 3) {
        auto luma = static_cast<int16_t>((y[x] - m.yOffset) * 64);
        luma = saturated(luma + fraction(luma, m.yScale));
        auto cb = static_cast<int16_t>((u[x / 2] - 128) * 64);
        auto cr = static_cast<int16_t>((v[x / 2] - 128) * 64);
        int16_t red = saturated(cr * m.redV + fraction(cr, m.redVFraction));
        int16_t green = saturated(fraction(cb, m.greenU) + fraction(cr, m.greenV));
        int16_t blue = saturated(cb * m.blueU + fraction(cb, m.blueUFraction));
        bgr[0] = toByte(saturated(luma + blue));
        bgr[1] = toByte(saturated(luma + green));
        bgr[2] = toByte(saturated(luma + red));
    }
}

#if defined(__x86_64__)

namespace {

// Output byte `lane` % 16 of block `block` (0 to 2) of a lane's 48 bytes is channel (16 × block
// + byte) % 3 of pixel (16 × block + byte) / 3: the shuffle that takes channel `channel`'s bytes.
constexpr int8_t spread(int lane, int block, int channel)
{
    const int at = 16 * block + lane % 16;
    return static_cast<int8_t>(at % 3 == channel ? at / 3 : 0x80);
}

template <int Block, int Channel, int... Lanes>
__attribute__((target("avx2"))) inline __m256i spreader(std::integer_sequence<int, Lanes...>)
{
    return _mm256_setr_epi8(spread(Lanes, Block, Channel)...);
}

struct Constants {
    __attribute__((target("avx2"))) explicit Constants(const YuvMatrix& m)
        : yOffset(_mm256_set1_epi16(m.yOffset))
        , yScale(_mm256_set1_epi16(m.yScale))
        , redV(_mm256_set1_epi16(m.redV))
        , redVFraction(_mm256_set1_epi16(m.redVFraction))
        , greenU(_mm256_set1_epi16(m.greenU))
        , greenV(_mm256_set1_epi16(m.greenV))
        , blueU(_mm256_set1_epi16(m.blueU))
        , blueUFraction(_mm256_set1_epi16(m.blueUFraction))
    {
    }
    __m256i yOffset, yScale, redV, redVFraction, greenU, greenV, blueU, blueUFraction;
};

// Luma bytes (one in each 16-bit lane) with six fraction bits and the range's gain.
__attribute__((target("avx2"))) inline __m256i luma(__m256i value, const Constants& c)
{
    value = _mm256_slli_epi16(_mm256_sub_epi16(value, c.yOffset), 6);
    return _mm256_adds_epi16(value, _mm256_mulhrs_epi16(value, c.yScale));
}

// Sixteen chroma samples, centred, with six fraction bits.
__attribute__((target("avx2"))) inline __m256i chroma(const uint8_t* samples)
{
    const __m256i value = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(samples)));
    return _mm256_slli_epi16(_mm256_sub_epi16(value, _mm256_set1_epi16(128)), 6);
}

// One channel of the even and the odd pixels, as bytes in pixel order (two per 16-bit lane).
__attribute__((target("avx2"))) inline __m256i channel(__m256i even, __m256i odd, __m256i term)
{
    const __m256i round = _mm256_set1_epi16(512), zero = _mm256_setzero_si256(), top = _mm256_set1_epi16(255);
    even = _mm256_min_epi16(
        _mm256_max_epi16(_mm256_mulhrs_epi16(_mm256_adds_epi16(even, term), round), zero), top);
    odd = _mm256_min_epi16(
        _mm256_max_epi16(_mm256_mulhrs_epi16(_mm256_adds_epi16(odd, term), round), zero), top);
    return _mm256_or_si256(even, _mm256_slli_epi16(odd, 8));
}

template <int Block>
__attribute__((target("avx2"))) inline void storeBlock(uint8_t* out, __m256i blue, __m256i green, __m256i red)
{
    constexpr auto lanes = std::make_integer_sequence<int, 32>{};
    const __m256i block
        = _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(blue, spreader<Block, 0>(lanes)),
                              _mm256_shuffle_epi8(green, spreader<Block, 1>(lanes))),
            _mm256_shuffle_epi8(red, spreader<Block, 2>(lanes)));
    // The low lane holds pixels 0-15 of the step, the high lane pixels 16-31.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * Block), _mm256_castsi256_si128(block));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 48 + 16 * Block), _mm256_extracti128_si256(block, 1));
}

__attribute__((target("avx2"))) void yuvRowAvx2(
    const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* bgr, size_t width, const YuvMatrix& m)
{
    const Constants c(m);
    const __m256i lowByte = _mm256_set1_epi16(0xFF);
    size_t x = 0;
    for (; x + 32 <= width; x += 32) {
        const __m256i pairs = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y + x));
        const __m256i even = luma(_mm256_and_si256(pairs, lowByte), c);
        const __m256i odd = luma(_mm256_srli_epi16(pairs, 8), c);
        const __m256i cb = chroma(u + x / 2), cr = chroma(v + x / 2);
        const __m256i red
            = _mm256_adds_epi16(_mm256_mullo_epi16(cr, c.redV), _mm256_mulhrs_epi16(cr, c.redVFraction));
        const __m256i green
            = _mm256_adds_epi16(_mm256_mulhrs_epi16(cb, c.greenU), _mm256_mulhrs_epi16(cr, c.greenV));
        const __m256i blue
            = _mm256_adds_epi16(_mm256_mullo_epi16(cb, c.blueU), _mm256_mulhrs_epi16(cb, c.blueUFraction));
        const __m256i b = channel(even, odd, blue), g = channel(even, odd, green),
                      r = channel(even, odd, red);
        uint8_t* out = bgr + 3 * x;
        storeBlock<0>(out, b, g, r);
        storeBlock<1>(out, b, g, r);
        storeBlock<2>(out, b, g, r);
    }
    yuvRowScalar(y + x, u + x / 2, v + x / 2, bgr + 3 * x, width - x, m);
}

// SSE2 alone has no byte shuffle to interleave the channels with; swscale's own loops serve there.
constexpr dispatch::Family<YuvRow> yuvRowKernels{nullptr, yuvRowAvx2};

}  // namespace

YuvRow pickYuvRow() { return dispatch::pick(yuvRowKernels); }

#else

YuvRow pickYuvRow() { return nullptr; }

#endif

}  // namespace platform::media
