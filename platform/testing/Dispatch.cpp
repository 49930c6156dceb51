// The kernel-level part of the test API (testing/Dispatch.h).
#include "platform/testing/Dispatch.h"

#include "host/Dispatch.h"

namespace platform::testing {

void forceKernelLevel(dispatch::Level level) { dispatch::limit(level); }

void restoreKernelLevel() { dispatch::limit(dispatch::Level::avx2); }

}  // namespace platform::testing
