// FrameTime: the frame duration estimated from the tick counter. Each update predicts when the
// frame should have started, measures how late it really came and mixes that lateness with the
// average of the past estimates; a frame that came early halves the estimate.
#include "torvik/FrameTime.h"

#include "console/ConsoleImpl.h"

#include <algorithm>

FrameTime::FrameTime(int count)
    : sampleCount(std::max(count, 1))
    , samples(static_cast<size_t>(sampleCount), 20)
    , sum(20 * sampleCount)
    , inverseCount(1.0f / static_cast<float>(sampleCount))
{
}

FrameTime::~FrameTime() = default;

float FrameTime::update()
{
    DWORD now = GetTickCount();
    lastTick = now;
    if (restartPending) {
        estimate = average;
        reference = now - static_cast<DWORD>(average);
        restartPending = false;
        return static_cast<float>(estimate) * 0.001f;
    }

    DWORD predicted = reference + static_cast<DWORD>(estimate);
    reference = predicted;
    // Signed lateness, correct across the wrap of the tick counter.
    int lateness = static_cast<int>(now - predicted);

    sum -= samples[static_cast<size_t>(index)];
    samples[static_cast<size_t>(index)] = estimate;
    sum += estimate;
    index = (index + 1) % sampleCount;
    average = static_cast<int>(static_cast<float>(sum) * inverseCount);

    if (lateness >= 0)
        estimate = static_cast<int>(
            (1.0f - weight) * static_cast<float>(lateness) + weight * static_cast<float>(average));
    else
        estimate = estimate / 2;
    return static_cast<float>(estimate) * 0.001f;
}

void FrameTime::restart() { restartPending = true; }

void FrameTime::ActivateApp(int)
{
    if (ConsoleImpl* console = currentConsole())
        if (FrameTime* timer = console->getFrameTime())
            timer->restart();
}

float getFrameTime()
{
    ConsoleImpl* console = currentConsole();
    FrameTime* timer = console ? console->getFrameTime() : nullptr;
    return timer ? timer->update() : 0.0f;
}
