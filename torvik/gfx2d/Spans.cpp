// Pixel runs: fills write the pixel pair (colour << 16 | colour) in the widest stores the
// processor offers. The AVX2 version is picked at run time, so the library runs on any x86-64.
#include "gfx2d/Spans.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

// Whole 8-byte groups, then the remaining pair and the odd pixel. Unaligned stores go through
// memcpy, which compiles to single moves.
inline void fillTail(uint16_t* p, int count, uint16_t colour)
{
    uint32_t pair = (uint32_t(colour) << 16) | colour;
    uint64_t quad = (uint64_t(pair) << 32) | pair;
    for (; count >= 4; count -= 4, p += 4)
        std::memcpy(p, &quad, 8);
    if (count >= 2) {
        std::memcpy(p, &pair, 4);
        p += 2;
        count -= 2;
    }
    if (count)
        *p = colour;
}

#if defined(__x86_64__)

void fillSse2(uint16_t* row, int count, uint16_t colour)
{
    if (count >= 16) {
        __m128i v = _mm_set1_epi16(short(colour));
        // One unaligned store covers the head; from the next 16-byte boundary the stores are
        // aligned (rows of 16-bit pixels are always 2-byte aligned).
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row), v);
        int skip = int((16 - (reinterpret_cast<uintptr_t>(row) & 15)) & 15) / 2;
        row += skip;
        count -= skip;
        for (; count >= 8; count -= 8, row += 8)
            _mm_store_si128(reinterpret_cast<__m128i*>(row), v);
    }
    fillTail(row, count, colour);
}

__attribute__((target("avx2"))) void fillAvx2(uint16_t* row, int count, uint16_t colour)
{
    if (count >= 32) {
        __m256i v = _mm256_set1_epi16(short(colour));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row), v);
        int skip = int((32 - (reinterpret_cast<uintptr_t>(row) & 31)) & 31) / 2;
        row += skip;
        count -= skip;
        for (; count >= 32; count -= 32, row += 32) {
            _mm256_store_si256(reinterpret_cast<__m256i*>(row), v);
            _mm256_store_si256(reinterpret_cast<__m256i*>(row + 16), v);
        }
        if (count >= 16) {
            _mm256_store_si256(reinterpret_cast<__m256i*>(row), v);
            row += 16;
            count -= 16;
        }
        // The last store ends exactly at the run's end and may overlap pixels just written.
        if (count > 0)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + count - 16), v);
        return;
    }
    fillSse2(row, count, colour);
}

using FillFunction = void (*)(uint16_t*, int, uint16_t);

FillFunction chooseFill()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? fillAvx2 : fillSse2;
}

const FillFunction fillWide = chooseFill();

#endif

}  // namespace

void fillSpan(uint16_t* row, int count, uint16_t colour)
{
    if (count <= 0)
        return;
    if (uint8_t(colour) == uint8_t(colour >> 8)) {
        std::memset(row, uint8_t(colour), size_t(count) * 2);
        return;
    }
#if defined(__x86_64__)
    fillWide(row, count, colour);
#else
    fillTail(row, count, colour);
#endif
}

void copyReversed(uint16_t* dst, const uint16_t* src, int count)
{
    const uint16_t* s = src + count;
    for (int i = 0; i < count; ++i)
        dst[i] = *--s;
}
