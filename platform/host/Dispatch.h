// The ceiling a test puts on the kernel level (platform/dispatch.h), for the test API.
#pragma once

#include "platform/dispatch.h"

namespace platform::dispatch {

// Kernels run at no more than `highest` from now on (and never above what the processor has).
void limit(Level highest);

}  // namespace platform::dispatch
