// The kernel level for tests: every wide kernel of the platform layer and the library runs at
// the level asked, so that each level is checked on any machine that has it.
#pragma once

#include "platform/dispatch.h"

namespace platform::testing {

// Kernels run at `level` from now on (at most at the processor's widest).
void forceKernelLevel(dispatch::Level level);
// Kernels run at the processor's widest level again.
void restoreKernelLevel();

}  // namespace platform::testing
