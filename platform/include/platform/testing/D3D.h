// The virtual machine's 3D device for tests and benchmarks: how many threads it renders on.
// (The hardware device's z-buffer formats are the display driver's halZBufferDepths.)
#pragma once

namespace platform::testing {

// Renders on this many threads from now on; 0 returns to the setting TORVIK_RENDER_THREADS
// (default: the processor count).
void setRenderThreads(int threads);
int renderThreads();

}  // namespace platform::testing
