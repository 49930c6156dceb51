// Fault injection: a test names an operation ("IDirectDrawSurface4::Lock", "connect", ...) and
// the result its next calls answer. Stand-ins consult it at the top of each such operation.
#pragma once

#include "platform/types.h"

#include <atomic>
#include <string>
#include <string_view>

namespace platform::fault {

// How many operations have a fault pending; zero in every run outside the tests.
extern std::atomic<int> faultCount;
HRESULT takePending(std::string_view operation);
bool isPending(std::string_view operation);

// The injected result for the next call of `operation`, consumed by this call, or S_OK when
// none is pending. Stand-ins ask at the top of their hot paths (every blit, every lock): with
// nothing injected the answer is one load, inline.
inline HRESULT take(std::string_view operation)
{
    return faultCount.load(std::memory_order_acquire) == 0 ? S_OK : takePending(operation);
}

// True when a fault is pending for `operation` (without consuming it).
inline bool pending(std::string_view operation)
{
    return faultCount.load(std::memory_order_acquire) != 0 && isPending(operation);
}

// Used by the test API.
void set(const std::string& operation, HRESULT result, int times);
void clear();

}  // namespace platform::fault
