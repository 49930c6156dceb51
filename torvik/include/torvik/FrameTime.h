// Frame timing: a smoothed frame duration from the millisecond tick counter, for programs that
// scale their movements by how long a frame takes. The console keeps one timer of 16 samples.
#pragma once

#include "platform/types.h"
#include "torvik/Export.h"

#include <vector>

// A smoothed frame duration from the tick counter.
class TORVIK_API FrameTime {
public:
    // A timer with a ring of `sampleCount` past estimates (at least 1), each starting at 20 ms.
    explicit FrameTime(int sampleCount);
    ~FrameTime();

    FrameTime(const FrameTime&) = delete;
    FrameTime& operator=(const FrameTime&) = delete;

    // One measurement: the frame duration in seconds. The first call after creation or after a
    // restart answers the average of the past estimates.
    float update();
    // The next update starts measuring afresh, so that a pause does not count as one long frame.
    void restart();
    // Restarts the console's timer (after the application was switched away and back); the
    // argument is not looked at.
    static void ActivateApp(int active);

private:
    int sampleCount;
    std::vector<int> samples;
    int average = 20;
    int index = 0;
    int sum;
    float inverseCount;
    float weight = 0.5f;
    DWORD lastTick = 0;
    DWORD reference = 0;
    bool restartPending = true;
    int estimate = 0;
};

// The console's frame duration in seconds (FrameTime::update); 0 when there is no console.
TORVIK_API float getFrameTime();
