// The render threads' pool: every item of every job runs exactly once, whatever the thread
// count and however quickly jobs follow each other (a worker late to one job must not take an
// item of the next).
#include "d3d/Workers.h"

#include <atomic>
#include <gtest/gtest.h>
#include <vector>

TEST(Workers, EveryItemRunsOnceAcrossQuicklyFollowingJobs)
{
    std::vector<std::atomic<int>> hits(64);
    for (int round = 0; round < 30000; ++round) {
        if (round % 2000 == 0)
            platform::d3d::setRenderThreads(2 + (round / 2000) % 5);
        int count = 2 + round % 37;
        for (int i = 0; i < count; ++i)
            hits[i] = 0;
        platform::d3d::runParallel(
            count,
            [](void* context, int item) { (*static_cast<std::vector<std::atomic<int>>*>(context))[item]++; },
            &hits);
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(hits[i], 1) << "round " << round << " item " << i;
    }
    platform::d3d::setRenderThreads(0);
}
