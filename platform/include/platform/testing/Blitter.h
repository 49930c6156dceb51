// The blitter's kernels for tests: the baseline (SSE2) build instead of the widest one the
// processor runs, so that both builds are checked on any machine.
#pragma once

namespace platform::testing {

// With `on`, copies use the baseline kernels from now on; without, the widest again.
void useBaselineKernels(bool on);

}  // namespace platform::testing
