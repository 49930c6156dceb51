// Processor dispatch for the wide kernels of the platform layer and the library (the blitter's
// fills and copies, the drawing spans; later the 3D rasteriser's spans and the mixer's loops).
// A kernel is built once per level of instruction set and the one to run is picked when an
// operation starts, never once at load time, so that one test switch
// (platform/testing/Dispatch.h) reaches every kernel. SSE2 is the baseline of every x86-64
// processor; AVX2 runs where the processor has it.
//
//     void fillRowSse2(uint16_t* row, size_t n, uint16_t colour);
//     __attribute__((target("avx2"))) void fillRowAvx2(uint16_t* row, size_t n, uint16_t colour);
//     constexpr platform::dispatch::Family<void (*)(uint16_t*, size_t, uint16_t)> fillRow{
//         fillRowSse2, fillRowAvx2};
//     ...
//     auto fill = platform::dispatch::pick(fillRow);  // once per operation, outside its loops
#pragma once

#include "platform/types.h"

namespace platform::dispatch {

enum class Level { sse2, avx2 };

// Every level, baseline first.
inline constexpr Level levels[] = {Level::sse2, Level::avx2};

// The level kernels run at now: the widest the processor has, unless a test asked for less.
PLATFORM_API Level level();
// Whether this processor runs the kernels of `level`.
PLATFORM_API bool supports(Level level);
// "sse2" or "avx2".
PLATFORM_API const char* name(Level level);

// One kernel built per level.
template <class Function> struct Family {
    Function sse2;
    Function avx2;
};

// The kernel of `family` for the level kernels run at now.
template <class Function> Function pick(const Family<Function>& family)
{
    return level() == Level::avx2 ? family.avx2 : family.sse2;
}

}  // namespace platform::dispatch
