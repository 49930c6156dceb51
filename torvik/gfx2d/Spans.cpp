// Pixel runs: fills write the pixel pair (colour << 16 | colour) in the widest stores the
// processor offers. The fill is built per kernel level and picked at each call
// (platform/dispatch.h), so the library runs on any x86-64.
#include "gfx2d/Spans.h"

#include "platform/dispatch.h"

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

inline void rowSse2(uint16_t* row, int count, uint16_t colour)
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

__attribute__((target("avx2"))) inline void rowAvx2(uint16_t* row, int count, __m256i v, uint16_t colour)
{
    if (count < 32) {
        rowSse2(row, count, colour);
        return;
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(row), v);
    int skip = int((32 - (reinterpret_cast<uintptr_t>(row) & 31)) & 31) / 2;
    row += skip;
    count -= skip;
    for (; count >= 64; count -= 64, row += 64) {
        _mm256_store_si256(reinterpret_cast<__m256i*>(row), v);
        _mm256_store_si256(reinterpret_cast<__m256i*>(row + 16), v);
        _mm256_store_si256(reinterpret_cast<__m256i*>(row + 32), v);
        _mm256_store_si256(reinterpret_cast<__m256i*>(row + 48), v);
    }
    for (; count >= 16; count -= 16, row += 16)
        _mm256_store_si256(reinterpret_cast<__m256i*>(row), v);
    // The last store ends exactly at the run's end and may overlap pixels just written.
    if (count > 0)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + count - 16), v);
}

void rowsSse2(unsigned char* first, ptrdiff_t pitch, int rows, int count, uint16_t colour)
{
    for (int y = 0; y < rows; ++y)
        rowSse2(reinterpret_cast<uint16_t*>(first + pitch * y), count, colour);
}

__attribute__((target("avx2"))) void rowsAvx2(
    unsigned char* first, ptrdiff_t pitch, int rows, int count, uint16_t colour)
{
    const __m256i v = _mm256_set1_epi16(short(colour));
    for (int y = 0; y < rows; ++y)
        rowAvx2(reinterpret_cast<uint16_t*>(first + pitch * y), count, v, colour);
}

constexpr platform::dispatch::Family<void (*)(unsigned char*, ptrdiff_t, int, int, uint16_t)> fillWide{
    rowsSse2, rowsAvx2};

#endif

}  // namespace

void fillSpan(uint16_t* row, int count, uint16_t colour) { fillRows(row, 0, 1, count, colour); }

void fillRows(uint16_t* first, ptrdiff_t pitch, int rows, int count, uint16_t colour)
{
    if (count <= 0 || rows <= 0)
        return;
    auto* base = reinterpret_cast<unsigned char*>(first);
    if (uint8_t(colour) == uint8_t(colour >> 8)) {
        for (int y = 0; y < rows; ++y)
            std::memset(base + pitch * y, uint8_t(colour), size_t(count) * 2);
        return;
    }
#if defined(__x86_64__)
    platform::dispatch::pick(fillWide)(base, pitch, rows, count, colour);
#else
    for (int y = 0; y < rows; ++y)
        fillTail(reinterpret_cast<uint16_t*>(base + pitch * y), count, colour);
#endif
}

void copyReversed(uint16_t* dst, const uint16_t* src, int count)
{
    const uint16_t* s = src + count;
    for (int i = 0; i < count; ++i)
        dst[i] = *--s;
}
