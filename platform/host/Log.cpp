// The platform layer's own reporting: one sink, set by the library, that receives what the
// platform chose or could not do. Without a sink the lines go to stderr when TORVIK_PLATFORM_LOG
// is set, and nowhere otherwise.
#include "platform/host.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace platform {

namespace {
std::atomic<LogSink> currentSink{nullptr};
}

void setLogSink(LogSink sink) { currentSink.store(sink); }

void log(int level, const char* text)
{
    if (LogSink sink = currentSink.load()) {
        sink(level, text);
        return;
    }
    if (std::getenv("TORVIK_PLATFORM_LOG"))
        std::fprintf(stderr, "platform: %s\n", text);
}

}  // namespace platform
