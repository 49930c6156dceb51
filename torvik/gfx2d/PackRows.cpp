// The packing loops (PackRows.h). The wide loops spread each pixel over 16-bit lanes, bytes 0 and
// 1 in one lane and byte 2 in another, and cut each field out with a mask and two shifts (one of
// them by 0); they differ in how they spread the bytes: SSE2 assembles each pixel in a 32-bit
// lane first, AVX2 shuffles the bytes straight into place. For the layouts of the 16-bit
// displays AVX2 does fewer steps: the two bytes whose fields sit lowest meet in one
// multiply-add, and the third is shuffled into the byte of its lane nearest its field.
#include "gfx2d/PackRows.h"

#include "platform/dispatch.h"

#include <algorithm>
#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// The multiply-add form of `layout`, where it has one. The pair (bytes 0 and 1, or 1 and 2) shares
// a 16-bit lane; pmaddubsw weights each kept byte by the power of two that takes it to its field
// and `pairRight` bits beyond, and one shift brings both back: the weights must fit in a signed
// byte, their sum in a signed 16-bit lane, and the fields must not overlap (the sum stands for an
// or). The lone byte (2 or 0) sits in the low or high byte of a lane of its own, at or below its
// field, and a multiply takes it up.
PackMultiplyAdd multiplyAdd(const PackLayout& layout)
{
    int move[3];
    for (int i = 0; i < 3; ++i)
        move[i] = layout.left[i] - layout.right[i];
    const int lone = move[2] >= move[0] ? 2 : 0;
    const int low = lone == 2 ? 0 : 1;
    const int right = std::max(0, -std::min(move[low], move[low + 1]));
    const int place = move[lone] >= 8 ? 8 : 0;
    if (move[1] > move[lone] || move[lone] < place)
        return {};
    long fields[2];
    unsigned weights = 0;
    for (int i = 0; i < 2; ++i) {
        const int weight = move[low + i] + right;
        if (weight > 6)
            return {};
        weights |= 1u << weight << 8 * i;
        fields[i] = long{layout.keep[low + i]} << weight;
    }
    if (fields[0] + fields[1] > 32767 || (fields[0] & fields[1]))
        return {};
    PackMultiplyAdd plan{};
    plan.usable = true;
    plan.lone = static_cast<uint8_t>(lone);
    plan.place = static_cast<uint8_t>(place);
    plan.pairKeep = static_cast<uint16_t>(layout.keep[low] | layout.keep[low + 1] << 8);
    plan.pairWeights = static_cast<uint16_t>(weights);
    plan.pairRight = static_cast<uint8_t>(right);
    plan.loneKeep = static_cast<uint16_t>(layout.keep[lone] << place);
    plan.loneScale = static_cast<uint16_t>(1 << (move[lone] - place));
    return plan;
}

}  // namespace

PackLayout packLayout(const int bits[3], const int shift[3])
{
    PackLayout layout{};
    for (int i = 0; i < 3; ++i) {
        // The kept bits stay where they are in the byte, lowest at 8 - bits; the field's lowest is shift.
        int move = shift[i] - (8 - bits[i]);
        layout.keep[i] = static_cast<uint16_t>((0xFF << (8 - bits[i])) & 0xFF);
        layout.right[i] = static_cast<uint8_t>(move < 0 ? -move : 0);
        layout.left[i] = static_cast<uint8_t>(move > 0 ? move : 0);
    }
    layout.multiplyAdd = multiplyAdd(layout);
    return layout;
}

void packRowScalar(const uint8_t* bytes, uint16_t* row, size_t count, const PackLayout& layout)
{
    for (size_t x = 0; x < count; ++x, bytes += 3) {
        unsigned pixel = 0;
        for (int i = 0; i < 3; ++i)
            pixel |= ((bytes[i] & layout.keep[i]) >> layout.right[i]) << layout.left[i];
        row[x] = static_cast<uint16_t>(pixel);
    }
}

#if defined(__x86_64__)

namespace {

// The layout for lanes that hold byte 1 of a pixel above byte 0: its mask moves up with it and
// its right shift grows by a byte (byte 0's mask already leaves byte 1 out).
PackLayout paired(PackLayout layout)
{
    layout.keep[1] = static_cast<uint16_t>(layout.keep[1] << 8);
    layout.right[1] = static_cast<uint8_t>(layout.right[1] + 8);
    return layout;
}

// The mask and the two shift counts of each byte's field, in registers for the whole row (the
// layout itself could alias the row being written, so the compiler would load it again).
struct Fields128 {
    explicit Fields128(const PackLayout& layout)
    {
        for (int i = 0; i < 3; ++i) {
            keep[i] = _mm_set1_epi16(static_cast<short>(layout.keep[i]));
            right[i] = _mm_cvtsi32_si128(layout.right[i]);
            left[i] = _mm_cvtsi32_si128(layout.left[i]);
        }
    }
    // The field of byte `i` (`value`: the byte in each 16-bit lane).
    __m128i of(__m128i value, int i) const
    {
        return _mm_sll_epi16(_mm_srl_epi16(_mm_and_si128(value, keep[i]), right[i]), left[i]);
    }
    __m128i keep[3], right[3], left[3];
};

// Four pixels from 16 bytes (the first 12 used), each in the low three bytes of a 32-bit lane.
inline __m128i fourPixels(const uint8_t* bytes)
{
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    const __m128i low = _mm_set_epi32(0, 0, 0, 0xFFFFFF);
    __m128i p = _mm_and_si128(v, low);
    p = _mm_or_si128(p, _mm_and_si128(_mm_slli_si128(v, 1), _mm_slli_si128(low, 4)));
    p = _mm_or_si128(p, _mm_and_si128(_mm_slli_si128(v, 2), _mm_slli_si128(low, 8)));
    return _mm_or_si128(p, _mm_and_si128(_mm_slli_si128(v, 3), _mm_slli_si128(low, 12)));
}

// The low 16 bits of the 32-bit lanes of a and b, as eight 16-bit lanes.
inline __m128i low16(__m128i a, __m128i b)
{
    return _mm_packs_epi32(
        _mm_srai_epi32(_mm_slli_epi32(a, 16), 16), _mm_srai_epi32(_mm_slli_epi32(b, 16), 16));
}

void packRowSse2(const uint8_t* bytes, uint16_t* row, size_t count, const PackLayout& layout)
{
    const Fields128 fields(paired(layout));
    size_t x = 0;
    // Eight pixels a step; the second load reads 4 bytes past them, so the last steps stay clear
    // of the row's end.
    for (; x + 10 <= count; x += 8, bytes += 24) {
        const __m128i first = fourPixels(bytes), second = fourPixels(bytes + 12);
        const __m128i pair = low16(first, second);
        const __m128i top = _mm_packs_epi32(_mm_srli_epi32(first, 16), _mm_srli_epi32(second, 16));
        __m128i out = _mm_or_si128(fields.of(pair, 0), fields.of(pair, 1));
        out = _mm_or_si128(out, fields.of(top, 2));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), out);
    }
    packRowScalar(bytes, row + x, count - x, layout);
}

struct Fields256 {
    __attribute__((target("avx2"))) explicit Fields256(const PackLayout& layout)
    {
        for (int i = 0; i < 3; ++i) {
            keep[i] = _mm256_set1_epi16(static_cast<short>(layout.keep[i]));
            right[i] = _mm_cvtsi32_si128(layout.right[i]);
            left[i] = _mm_cvtsi32_si128(layout.left[i]);
        }
    }
    __attribute__((target("avx2"))) __m256i of(__m256i value, int i) const
    {
        return _mm256_sll_epi16(_mm256_srl_epi16(_mm256_and_si256(value, keep[i]), right[i]), left[i]);
    }
    __m256i keep[3];
    __m128i right[3], left[3];
};

// The shuffle that puts bytes 3k + `first` to 3k + `first` + `count` - 1 of a lane's pixels
// k = 0 to 7 into its 16-bit lane k from byte `at` on, from the lane's bytes 0-15 (`fromLow`) or
// 8-23 (the other); 0x80 leaves a zero.
constexpr int8_t pick(int lane, int first, int count, int at, bool fromLow)
{
    const int pixel = lane % 16 / 2, byte = lane % 2;
    const int from = 3 * pixel + first + byte - at;
    if (byte < at || byte >= at + count || (fromLow ? from > 15 : from <= 15))
        return static_cast<int8_t>(0x80);
    return static_cast<int8_t>(fromLow ? from : from - 8);
}

template <int First, int Count, int At, bool FromLow, int... Lanes>
__attribute__((target("avx2"))) inline __m256i picker(std::integer_sequence<int, Lanes...>)
{
    return _mm256_setr_epi8(pick(Lanes, First, Count, At, FromLow)...);
}

template <int First, int Count, int At = 0>
__attribute__((target("avx2"))) inline __m256i lanesOf(__m256i fromLow, __m256i fromHigh)
{
    constexpr auto lanes = std::make_integer_sequence<int, 32>{};
    return _mm256_or_si256(_mm256_shuffle_epi8(fromLow, picker<First, Count, At, true>(lanes)),
        _mm256_shuffle_epi8(fromHigh, picker<First, Count, At, false>(lanes)));
}

// Sixteen pixels (48 bytes) spread over the lanes of a step: bytes 0-15 and 24-39 (`fromLow`),
// and 8-23 and 32-47 (`fromHigh`), from three loads 8 bytes apart: blends rather than lane
// inserts, which would compete with the shuffles for their port.
struct Spread {
    __attribute__((target("avx2"))) explicit Spread(const uint8_t* bytes)
    {
        const __m256i first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
        const __m256i second = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 8));
        const __m256i third = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + 16));
        fromLow = _mm256_blend_epi32(first, second, 0xF0);
        fromHigh = _mm256_blend_epi32(second, third, 0xF0);
    }
    __m256i fromLow, fromHigh;
};

// The multiply-add loop of a layout that has that form; without `Scaled` the lone byte already
// sits at its field.
template <int Lone, int Place, bool Scaled>
__attribute__((target("avx2"))) void packRowMultiplyAdd(
    const uint8_t* bytes, uint16_t* row, size_t count, const PackLayout& layout)
{
    constexpr int pairFirst = Lone == 2 ? 0 : 1;
    const PackMultiplyAdd& plan = layout.multiplyAdd;
    const __m256i pairKeep = _mm256_set1_epi16(static_cast<short>(plan.pairKeep));
    const __m256i weights = _mm256_set1_epi16(static_cast<short>(plan.pairWeights));
    const __m128i right = _mm_cvtsi32_si128(plan.pairRight);
    const __m256i loneKeep = _mm256_set1_epi16(static_cast<short>(plan.loneKeep));
    const __m256i loneScale = _mm256_set1_epi16(static_cast<short>(plan.loneScale));
    size_t x = 0;
    for (; x + 16 <= count; x += 16, bytes += 48) {
        const Spread spread(bytes);
        const __m256i pair
            = _mm256_and_si256(lanesOf<pairFirst, 2>(spread.fromLow, spread.fromHigh), pairKeep);
        __m256i lone
            = _mm256_and_si256(lanesOf<Lone, 1, Place / 8>(spread.fromLow, spread.fromHigh), loneKeep);
        if constexpr (Scaled)
            lone = _mm256_mullo_epi16(lone, loneScale);
        const __m256i out
            = _mm256_or_si256(_mm256_srl_epi16(_mm256_maddubs_epi16(pair, weights), right), lone);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + x), out);
    }
    packRowScalar(bytes, row + x, count - x, layout);
}

template <int Lone, int Place>
__attribute__((target("avx2"))) void packRowMultiplyAdd(
    const uint8_t* bytes, uint16_t* row, size_t count, const PackLayout& layout)
{
    if (layout.multiplyAdd.loneScale == 1)
        packRowMultiplyAdd<Lone, Place, false>(bytes, row, count, layout);
    else
        packRowMultiplyAdd<Lone, Place, true>(bytes, row, count, layout);
}

__attribute__((target("avx2"))) void packRowAvx2(
    const uint8_t* bytes, uint16_t* row, size_t count, const PackLayout& layout)
{
    if (const PackMultiplyAdd& plan = layout.multiplyAdd; plan.usable) {
        if (plan.lone == 2)
            plan.place ? packRowMultiplyAdd<2, 8>(bytes, row, count, layout)
                       : packRowMultiplyAdd<2, 0>(bytes, row, count, layout);
        else
            plan.place ? packRowMultiplyAdd<0, 8>(bytes, row, count, layout)
                       : packRowMultiplyAdd<0, 0>(bytes, row, count, layout);
        return;
    }
    const Fields256 fields(paired(layout));
    size_t x = 0;
    // Sixteen pixels a step: pixels 0-7 in the low lane, 8-15 in the high one; bytes 0 and 1 of a
    // pixel share a 16-bit lane, byte 2 has one of its own.
    for (; x + 16 <= count; x += 16, bytes += 48) {
        const Spread spread(bytes);
        const __m256i pair = lanesOf<0, 2>(spread.fromLow, spread.fromHigh);
        __m256i out = _mm256_or_si256(fields.of(pair, 0), fields.of(pair, 1));
        out = _mm256_or_si256(out, fields.of(lanesOf<2, 1>(spread.fromLow, spread.fromHigh), 2));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + x), out);
    }
    packRowScalar(bytes, row + x, count - x, layout);
}

constexpr platform::dispatch::Family<PackRow> packRowKernels{packRowSse2, packRowAvx2};

}  // namespace

PackRow pickPackRow() { return platform::dispatch::pick(packRowKernels); }

#else

PackRow pickPackRow() { return packRowScalar; }

#endif
