// Processor dispatch (platform/dispatch.h): the processor's widest level, probed once, under
// the ceiling the test API may set.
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

std::atomic<Level> ceiling{Level::avx2};

}  // namespace

Level level() { return std::min(widest(), ceiling.load(std::memory_order_relaxed)); }

bool supports(Level wanted) { return wanted <= widest(); }

const char* name(Level of) { return of == Level::avx2 ? "avx2" : "sse2"; }

void limit(Level highest) { ceiling.store(highest, std::memory_order_relaxed); }

}  // namespace platform::dispatch
