// The host layer's shared lock, condition and clock state (see Sync.h).
#include "host/Sync.h"

#include "backend/Backend.h"

namespace platform::sync {

std::mutex& lock()
{
    static std::mutex theLock;
    return theLock;
}

std::condition_variable& changed()
{
    // Never destroyed: a detached thread (one whose handle was closed while it ran) may still be
    // announcing its end while the process exits.
    static std::condition_variable* condition = new std::condition_variable;
    return *condition;
}

uint32_t& virtualClock()
{
    static uint32_t milliseconds = 0;
    return milliseconds;
}

bool& realTimeWaits()
{
    static bool enabled = true;
    return enabled;
}

bool clockIsManual() { return backend().manualClock(); }

void reachVirtual(uint32_t deadline)
{
    if (static_cast<int32_t>(deadline - virtualClock()) > 0)
        virtualClock() = deadline;
    changed().notify_all();
}

}  // namespace platform::sync
