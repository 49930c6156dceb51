// The YUV row loops (YuvRows.h). All follow the same steps on 16-bit values: luma and chroma
// moved to six fraction bits, the chroma terms as an integer multiple plus a rounded fraction
// (the rounding of pmulhrsw), sums that saturate, then rounding to whole steps and clamping. The
// AVX2 loops take 32 pixels of a row at once, the chroma terms (with the final rounding folded
// in) serving both rows of a pair. In limited range even and odd pixels go in separate lanes, so
// the pair that shares a chroma sample needs no shuffle, and packing with unsigned saturation
// clamps; in full range the terms become whole steps, added to the luma bytes as they are with
// unsigned saturation. Byte shuffles interleave the three channels at the end.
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

void yuvRowPairScalar(const uint8_t* y0, const uint8_t* y1, const uint8_t* u, const uint8_t* v, uint8_t* bgr0,
    uint8_t* bgr1, size_t width, const YuvMatrix& m)
{
    yuvRowScalar(y0, u, v, bgr0, width, m);
    yuvRowScalar(y1, u, v, bgr1, width, m);
}

#if defined(__x86_64__)

namespace {

// Output byte `lane` % 16 of block `block` (0 to 2) of a lane's 48 bytes is channel (16 × block
// + byte) % 3 of pixel (16 × block + byte) / 3; a channel's lane holds its pixels in order, or
// (`split`) its even pixels in bytes 0-7 and its odd ones in bytes 8-15. The shuffle that takes
// channel `channel`'s bytes.
constexpr int8_t spread(int lane, int block, int channel, bool split)
{
    const int at = 16 * block + lane % 16, pixel = at / 3;
    return static_cast<int8_t>(at % 3 != channel ? 0x80 : split ? (pixel % 2) * 8 + pixel / 2 : pixel);
}

template <int Block, int Channel, bool Split, int... Lanes>
__attribute__((target("avx2"))) inline __m256i spreader(std::integer_sequence<int, Lanes...>)
{
    return _mm256_setr_epi8(spread(Lanes, Block, Channel, Split)...);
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

// Sixteen chroma samples, centred, with six fraction bits.
__attribute__((target("avx2"))) inline __m256i chroma(const uint8_t* samples)
{
    const __m256i value = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(samples)));
    return _mm256_slli_epi16(_mm256_sub_epi16(value, _mm256_set1_epi16(128)), 6);
}

// The chroma terms of sixteen pixel pairs, each with the half step that rounds the sum to whole
// steps added (the terms stay far enough inside 16 bits for that to change no saturated sum).
struct Terms {
    __attribute__((target("avx2"))) Terms(const uint8_t* u, const uint8_t* v, const Constants& c)
    {
        const __m256i cb = chroma(u), cr = chroma(v), half = _mm256_set1_epi16(32);
        red = _mm256_adds_epi16(
            _mm256_adds_epi16(_mm256_mullo_epi16(cr, c.redV), _mm256_mulhrs_epi16(cr, c.redVFraction)), half);
        green = _mm256_adds_epi16(
            _mm256_adds_epi16(_mm256_mulhrs_epi16(cb, c.greenU), _mm256_mulhrs_epi16(cr, c.greenV)), half);
        blue = _mm256_adds_epi16(
            _mm256_adds_epi16(_mm256_mullo_epi16(cb, c.blueU), _mm256_mulhrs_epi16(cb, c.blueUFraction)),
            half);
    }
    __m256i blue, green, red;
};

// Limited range: the even or odd luma bytes (one in each 16-bit lane) with six fraction bits and
// the range's gain.
__attribute__((target("avx2"))) inline __m256i luma(__m256i value, const Constants& c)
{
    value = _mm256_slli_epi16(_mm256_sub_epi16(value, c.yOffset), 6);
    return _mm256_adds_epi16(value, _mm256_mulhrs_epi16(value, c.yScale));
}

// One channel of the even and the odd pixels, rounded down to whole steps and clamped to bytes:
// per lane, the even pixels in bytes 0-7 and the odd ones in bytes 8-15.
__attribute__((target("avx2"))) inline __m256i channel(__m256i even, __m256i odd, __m256i term)
{
    return _mm256_packus_epi16(_mm256_srai_epi16(_mm256_adds_epi16(even, term), 6),
        _mm256_srai_epi16(_mm256_adds_epi16(odd, term), 6));
}

template <int Block, bool Split>
__attribute__((target("avx2"))) inline void storeBlock(uint8_t* out, __m256i blue, __m256i green, __m256i red)
{
    constexpr auto lanes = std::make_integer_sequence<int, 32>{};
    const __m256i block
        = _mm256_or_si256(_mm256_or_si256(_mm256_shuffle_epi8(blue, spreader<Block, 0, Split>(lanes)),
                              _mm256_shuffle_epi8(green, spreader<Block, 1, Split>(lanes))),
            _mm256_shuffle_epi8(red, spreader<Block, 2, Split>(lanes)));
    // The low lane holds pixels 0-15 of the step, the high lane pixels 16-31.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * Block), _mm256_castsi256_si128(block));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 48 + 16 * Block), _mm256_extracti128_si256(block, 1));
}

template <bool Split>
__attribute__((target("avx2"))) inline void store(uint8_t* out, __m256i blue, __m256i green, __m256i red)
{
    storeBlock<0, Split>(out, blue, green, red);
    storeBlock<1, Split>(out, blue, green, red);
    storeBlock<2, Split>(out, blue, green, red);
}

// Limited range: thirty-two pixels of one row from their luma and their pairs' chroma terms.
__attribute__((target("avx2"))) inline void step(
    const uint8_t* y, uint8_t* out, const Terms& terms, const Constants& c)
{
    const __m256i pairs = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y));
    const __m256i even = luma(_mm256_and_si256(pairs, _mm256_set1_epi16(0xFF)), c);
    const __m256i odd = luma(_mm256_srli_epi16(pairs, 8), c);
    store<true>(
        out, channel(even, odd, terms.blue), channel(even, odd, terms.green), channel(even, odd, terms.red));
}

// Full range: luma is whole steps with no gain, so a channel is the luma byte plus its chroma
// term rounded to whole steps, exactly. The terms become bytes for each pixel in order, the
// part above 0 to add and the part below to take away, both with unsigned saturation, which
// clamps.
struct ByteTerms {
    __attribute__((target("avx2"))) explicit ByteTerms(const Terms& terms)
    {
        const __m256i* from[3] = {&terms.blue, &terms.green, &terms.red};
        for (int i = 0; i < 3; ++i) {
            const __m256i steps = _mm256_srai_epi16(*from[i], 6);
            up[i] = forEachPixel(steps);
            down[i] = forEachPixel(_mm256_sub_epi16(_mm256_setzero_si256(), steps));
        }
    }
    // The positive part of sixteen terms as bytes, each twice (its pair of pixels).
    __attribute__((target("avx2"))) static __m256i forEachPixel(__m256i steps)
    {
        const __m256i bytes = _mm256_packus_epi16(steps, steps);
        return _mm256_unpacklo_epi8(bytes, bytes);
    }
    __m256i up[3], down[3];
};

__attribute__((target("avx2"))) inline void step(const uint8_t* y, uint8_t* out, const ByteTerms& terms)
{
    const __m256i luma = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(y));
    __m256i channels[3];
    for (int i = 0; i < 3; ++i)
        channels[i] = _mm256_subs_epu8(_mm256_adds_epu8(luma, terms.up[i]), terms.down[i]);
    store<false>(out, channels[0], channels[1], channels[2]);
}

// `Rows` rows (1 or 2) of `width` pixels sharing one row of chroma.
template <int Rows, bool FullRange>
__attribute__((target("avx2"))) void rowsAvx2(const uint8_t* const y[2], const uint8_t* u, const uint8_t* v,
    uint8_t* const bgr[2], size_t width, const YuvMatrix& m)
{
    const Constants c(m);
    size_t x = 0;
    for (; x + 32 <= width; x += 32) {
        const Terms terms(u + x / 2, v + x / 2, c);
        if constexpr (FullRange) {
            const ByteTerms bytes(terms);
            for (int row = 0; row < Rows; ++row)
                step(y[row] + x, bgr[row] + 3 * x, bytes);
        } else {
            for (int row = 0; row < Rows; ++row)
                step(y[row] + x, bgr[row] + 3 * x, terms, c);
        }
    }
    for (int row = 0; row < Rows; ++row)
        yuvRowScalar(y[row] + x, u + x / 2, v + x / 2, bgr[row] + 3 * x, width - x, m);
}

bool isFullRange(const YuvMatrix& m) { return m.yOffset == 0 && m.yScale == 0; }

__attribute__((target("avx2"))) void yuvRowAvx2(
    const uint8_t* y, const uint8_t* u, const uint8_t* v, uint8_t* bgr, size_t width, const YuvMatrix& m)
{
    const uint8_t* const luma[2] = {y, nullptr};
    uint8_t* const out[2] = {bgr, nullptr};
    if (isFullRange(m))
        rowsAvx2<1, true>(luma, u, v, out, width, m);
    else
        rowsAvx2<1, false>(luma, u, v, out, width, m);
}

__attribute__((target("avx2"))) void yuvRowPairAvx2(const uint8_t* y0, const uint8_t* y1, const uint8_t* u,
    const uint8_t* v, uint8_t* bgr0, uint8_t* bgr1, size_t width, const YuvMatrix& m)
{
    const uint8_t* const luma[2] = {y0, y1};
    uint8_t* const out[2] = {bgr0, bgr1};
    if (isFullRange(m))
        rowsAvx2<2, true>(luma, u, v, out, width, m);
    else
        rowsAvx2<2, false>(luma, u, v, out, width, m);
}

// SSE2 alone has no byte shuffle to interleave the channels with; swscale's own loops serve there.
constexpr dispatch::Family<YuvRow> yuvRowKernels{nullptr, yuvRowAvx2};
constexpr dispatch::Family<YuvRowPair> yuvRowPairKernels{nullptr, yuvRowPairAvx2};

}  // namespace

YuvRow pickYuvRow() { return dispatch::pick(yuvRowKernels); }
YuvRowPair pickYuvRowPair() { return dispatch::pick(yuvRowPairKernels); }

#else

YuvRow pickYuvRow() { return nullptr; }
YuvRowPair pickYuvRowPair() { return nullptr; }

#endif

}  // namespace platform::media
