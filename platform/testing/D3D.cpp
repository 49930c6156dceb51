// The test API's 3D device part.
#include "platform/testing/D3D.h"

#include "d3d/Workers.h"

namespace platform::testing {

void setRenderThreads(int threads) { d3d::setRenderThreads(threads); }
int renderThreads() { return d3d::renderThreads(); }

}  // namespace platform::testing
