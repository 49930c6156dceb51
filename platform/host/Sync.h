// The one lock and condition that every wait of the host layer uses (thread ends, events,
// sleeps, the message queue), and the clock those waits measure. On the virtual machine the
// clock is manual: a wait ends when the clock reaches its deadline, or after its real duration,
// whichever comes first, and in the second case moves the clock on to the deadline, so code
// that sleeps never hangs and code that a test drives with advance() is exact.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace platform::sync {

std::mutex& lock();
std::condition_variable& changed();

// The virtual machine's manual clock (milliseconds), read and written under lock().
uint32_t& virtualClock();
// True when waits measure the virtual clock (the backend's clock is manual).
bool clockIsManual();
// Whether virtual waits also end after their real duration (see above).
bool& realTimeWaits();

// Moves the virtual clock to at least `deadline` and wakes every waiter. Caller holds lock().
void reachVirtual(uint32_t deadline);

constexpr uint32_t forever = 0xFFFFFFFF;

// Waits (with `guard` holding lock()) until ready() is true or `milliseconds` have passed on the
// clock; answers ready(). `milliseconds` == forever waits without limit.
template <class Ready> bool waitFor(std::unique_lock<std::mutex>& guard, uint32_t milliseconds, Ready ready)
{
    using Steady = std::chrono::steady_clock;
    const bool manual = clockIsManual();
    const uint32_t virtualDeadline = virtualClock() + milliseconds;
    const auto realDeadline = Steady::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        if (ready())
            return true;
        if (milliseconds == forever) {
            changed().wait(guard);
            continue;
        }
        if (manual && static_cast<int32_t>(virtualClock() - virtualDeadline) >= 0)
            return false;
        if (manual && !realTimeWaits()) {
            reachVirtual(virtualDeadline);
            return ready();
        }
        if (Steady::now() >= realDeadline) {
            if (manual)
                reachVirtual(virtualDeadline);
            return ready();
        }
        changed().wait_until(guard, realDeadline);
    }
}

}  // namespace platform::sync
