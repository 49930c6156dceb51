// FrameTime on the manual clock: the first answer, steady frames, frames within one
// millisecond, a change to slower and to faster frames, restarts, and the wrap of the tick
// counter.
#include "torvik/FrameTime.h"
#include "platform/testing.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace vm = platform::testing;

namespace {

// Steps a virtual clock by hand and compares what update() answers, in seconds, with the expected
// frame time in whole milliseconds. SetUp switches to that clock before a test body runs. The
// first update() of a new timer answers its starting average of 0.02 s, so tests that measure
// intervals make that call first and then go through frameAfter(), which moves the clock and asks
// again.
class FrameTimeTest : public ::testing::Test {
protected:
    void SetUp() override { vm::useVirtualMachine(); }

    // The estimate in whole milliseconds after `step` more milliseconds.
    int frameAfter(uint32_t step)
    {
        vm::advance(step);
        return static_cast<int>(timer.update() * 1000.0f + 0.5f);
    }

    // The first call, then `frames` frames `step` apart.
    void settle(uint32_t step, int frames)
    {
        timer.update();
        for (int i = 0; i < frames; ++i)
            frameAfter(step);
    }

    FrameTime timer{16};
};

TEST_F(FrameTimeTest, FirstCallAnswersTheAverageOfANewTimer) { EXPECT_FLOAT_EQ(timer.update(), 0.02f); }

TEST_F(FrameTimeTest, SteadyTwentyMillisecondFramesStayAtTwenty)
{
    timer.update();
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(frameAfter(20), 20) << "frame " << i;
}

TEST_F(FrameTimeTest, CallsWithinOneMillisecondHalveTheEstimate)
{
    // No update() comes before this, so the first zero step still gets the new timer's 20, and the
    // halving starts with the second call.
    EXPECT_EQ(frameAfter(0), 20);
    EXPECT_EQ(frameAfter(0), 10);
    EXPECT_EQ(frameAfter(0), 5);
    EXPECT_EQ(frameAfter(0), 2);
    EXPECT_EQ(frameAfter(0), 1);
}

TEST_F(FrameTimeTest, SlowerFramesRiseBrieflyAboveAndSettleAtFifty)
{
    settle(20, 40);
    std::vector<int> estimates;
    for (int i = 0; i < 40; ++i)
        estimates.push_back(frameAfter(50));
    // The first answer lies halfway between the old and the new frame time: (20 + 50) / 2 = 35.
    EXPECT_EQ(std::vector<int>(estimates.begin(), estimates.begin() + 4), (std::vector<int>{35, 42, 47, 50}));
    EXPECT_EQ(*std::max_element(estimates.begin(), estimates.end()), 52);
    EXPECT_TRUE(std::all_of(estimates.end() - 10, estimates.end(), [](int e) { return e == 50; }));
}

TEST_F(FrameTimeTest, FasterFramesSettleAtNineOrTen)
{
    settle(20, 40);
    std::vector<int> estimates;
    for (int i = 0; i < 40; ++i)
        estimates.push_back(frameAfter(10));
    EXPECT_EQ(std::vector<int>(estimates.begin(), estimates.begin() + 4), (std::vector<int>{15, 12, 11, 10}));
    EXPECT_TRUE(std::all_of(estimates.begin() + 4, estimates.end(), [](int e) { return e == 9 || e == 10; }));
}

TEST_F(FrameTimeTest, RestartAnswersTheCurrentAverageNotThePause)
{
    settle(20, 40);
    for (int i = 0; i < 16; ++i)
        frameAfter(50);
    timer.restart();
    // Had the pause been measured, even half of 10000 ms would lift the answer into the thousands,
    // far past the limit of 60.
    int afterPause = frameAfter(10000);
    EXPECT_GT(afterPause, 20) << "the average of the slower frames";
    EXPECT_LT(afterPause, 60);
    int next = frameAfter(50);
    EXPECT_GE(next, 40) << "measuring goes on from the restart";
    EXPECT_LE(next, 55);
}

TEST_F(FrameTimeTest, SteadyFramesAcrossTheWrapOfTheTickCounter)
{
    // Puts the clock 100 ticks before 0xFFFFFFFF. Five frames of 20 reach that value and the sixth
    // wraps to 19, so the interval stays 20 only if the ticks are subtracted modulo 2^32.
    vm::advance(0xFFFFFFFFu - vm::now() - 100);
    timer.update();
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(frameAfter(20), 20) << "frame " << i << " at tick " << vm::now();
}

TEST(FrameTimeSize, ASingleSampleTimerFollowsTheLastEstimate)
{
    // There is no fixture here, so the test switches to the virtual clock itself.
    vm::useVirtualMachine();
    FrameTime timer(0);
    EXPECT_FLOAT_EQ(timer.update(), 0.02f);
    vm::advance(20);
    EXPECT_FLOAT_EQ(timer.update(), 0.02f);
}

}  // namespace
