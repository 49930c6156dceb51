// Inline moves and compare-selects of short pixel stretches in 16- or 32-byte vectors, for the
// blitter's kernels. Always inlined, so that each kernel built for SSE2 or for AVX2 gets them
// in its own instruction set; no call per stretch.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace platform::ddraw::moves {

// Vectors of `Bytes` bytes, as raw bytes for moves and as lanes of pixels for compares.
template <int Bytes> struct Block;
template <> struct Block<16> {
    typedef uint8_t type __attribute__((vector_size(16)));
};
template <> struct Block<32> {
    typedef uint8_t type __attribute__((vector_size(32)));
};
template <typename Pixel, int Bytes> struct Lanes;
template <> struct Lanes<uint16_t, 16> {
    typedef uint16_t type __attribute__((vector_size(16)));
};
template <> struct Lanes<uint16_t, 32> {
    typedef uint16_t type __attribute__((vector_size(32)));
};
template <> struct Lanes<uint32_t, 16> {
    typedef uint32_t type __attribute__((vector_size(16)));
};
template <> struct Lanes<uint32_t, 32> {
    typedef uint32_t type __attribute__((vector_size(32)));
};

// Unaligned loads and stores; by reference, since vectors passed by value would change the
// calling convention between the SSE2 and AVX2 builds.
template <typename T> inline __attribute__((always_inline)) void load(T& v, const void* at)
{
    std::memcpy(&v, at, sizeof v);
}

template <typename T> inline __attribute__((always_inline)) void store(void* at, const T& v)
{
    std::memcpy(at, &v, sizeof v);
}

// Two moves of `T` that meet or overlap in the middle cover any length from sizeof(T) to
// twice that, without a loop and without touching a byte outside [d, d + n).
template <typename T>
inline __attribute__((always_inline)) void moveEnds(uint8_t* d, const uint8_t* s, size_t n)
{
    T head, tail;
    load(head, s);
    load(tail, s + n - sizeof(T));
    store(d, head);
    store(d + n - sizeof(T), tail);
}

// Copies n bytes (at least 2) of opaque pixels.
template <int Bytes>
inline __attribute__((always_inline)) void moveBytes(uint8_t* d, const uint8_t* s, size_t n)
{
    using V = typename Block<Bytes>::type;
    if (n >= Bytes) {
        V v;
        size_t i = 0;
        for (; i + Bytes < n; i += Bytes) {
            load(v, s + i);
            store(d + i, v);
        }
        load(v, s + n - Bytes);
        store(d + n - Bytes, v);
    } else if (Bytes > 16 && n >= 16) {
        moveEnds<Block<16>::type>(d, s, n);
    } else if (n >= 8) {
        moveEnds<uint64_t>(d, s, n);
    } else if (n >= 4) {
        moveEnds<uint32_t>(d, s, n);
    } else {
        moveEnds<uint16_t>(d, s, n);
    }
}

// Where the source equals the key the destination keeps its pixel.
template <typename Pixel, int Bytes>
inline __attribute__((always_inline)) void selectVector(
    Pixel* d, const Pixel* s, const typename Lanes<Pixel, Bytes>::type& k)
{
    using V = typename Lanes<Pixel, Bytes>::type;
    V sv, dv;
    load(sv, s);
    load(dv, d);
    V transparent = reinterpret_cast<V>(sv == k);
    V out = (dv & transparent) | (sv & ~transparent);
    store(d, out);
}

// A select is idempotent, so the last vector may overlap the one before it.
template <typename Pixel, int Bytes>
inline __attribute__((always_inline)) void selectPixels(Pixel* d, const Pixel* s, size_t n, Pixel key)
{
    constexpr size_t lanes = Bytes / sizeof(Pixel);
    if (n >= lanes) {
        typename Lanes<Pixel, Bytes>::type k = {};
        k += key;
        size_t i = 0;
        for (; i + lanes < n; i += lanes)
            selectVector<Pixel, Bytes>(d + i, s + i, k);
        selectVector<Pixel, Bytes>(d + n - lanes, s + n - lanes, k);
        return;
    }
    if constexpr (Bytes > 16) {
        selectPixels<Pixel, 16>(d, s, n, key);
    } else {
        for (size_t i = 0; i < n; ++i)
            d[i] = s[i] != key ? s[i] : d[i];
    }
}

template <typename Pixel, int Bytes>
inline __attribute__((always_inline)) void movePixels(Pixel* d, const Pixel* s, size_t n)
{
    moveBytes<Bytes>(reinterpret_cast<uint8_t*>(d), reinterpret_cast<const uint8_t*>(s), n * sizeof(Pixel));
}

}  // namespace platform::ddraw::moves
