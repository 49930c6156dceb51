// Fault injection: a test names an operation ("IDirectDrawSurface4::Lock", "connect", ...) and
// the result its next calls answer. Stand-ins consult it at the top of each such operation.
#pragma once

#include "platform/types.h"

#include <string>
#include <string_view>

namespace platform::fault {

// The injected result for the next call of `operation`, consumed by this call, or S_OK when
// none is pending.
HRESULT take(std::string_view operation);

// True when a fault is pending for `operation` (without consuming it).
bool pending(std::string_view operation);

// Used by the test API.
void set(const std::string& operation, HRESULT result, int times);
void clear();

}  // namespace platform::fault
