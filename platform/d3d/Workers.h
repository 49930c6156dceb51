// The rasteriser's threads: one pool for every device of the process, of the size the setting
// TORVIK_RENDER_THREADS gives (default: the processor count; 1 runs everything on the caller).
// A job is a count of items handed out one at a time; the caller works on them too and returns
// when all are done, so a draw is finished when the device call returns.
#pragma once

namespace platform::d3d {

// The number of threads a draw may use (at least 1).
int renderThreads();

// Runs job(context, item) for every item in [0, count) on the pool's threads and the caller.
void runParallel(int count, void (*job)(void* context, int item), void* context);

// Overrides the thread count (tests and benchmarks); 0 returns to the setting.
void setRenderThreads(int threads);

}  // namespace platform::d3d
