// The blitter part of the test API (testing/Blitter.h).
#include "platform/testing/Blitter.h"

#include "ddraw/Raster.h"

namespace platform::testing {

void useBaselineKernels(bool on) { ddraw::useBaselineKernels(on); }

}  // namespace platform::testing
