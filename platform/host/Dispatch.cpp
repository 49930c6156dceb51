// Processor dispatch (platform/dispatch.h): the processor's widest level, probed once, under
// the ceiling the test API may set. Every pick reads one atomic, the level in force.
#include "host/Dispatch.h"

#include <algorithm>
#include <atomic>

namespace platform::dispatch {

namespace {

Level widest()
{
#if defined(__x86_64__)
    static const Level probed = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") ? Level::avx2 : Level::sse2;
    }();
    return probed;
#else
    return Level::sse2;
#endif
}

// Zero, the baseline, for a kernel picked before this is set up while the program starts.
std::atomic<Level> inForce{widest()};

}  // namespace

Level level() { return inForce.load(std::memory_order_relaxed); }

bool supports(Level wanted) { return wanted <= widest(); }

const char* name(Level of) { return of == Level::avx2 ? "avx2" : "sse2"; }

void limit(Level highest) { inForce.store(std::min(highest, widest()), std::memory_order_relaxed); }

}  // namespace platform::dispatch
