// The screen tests' fixture: the console fixture, with access to the screen's DirectDraw side
// and helpers for the frame the virtual display last showed.
#pragma once

#include "ConsoleFixture.h"
#include "gfx2d/ScreenDisplay.h"

namespace screentest {

class ScreenFixture : public consoletest::ConsoleFixture {
protected:
    static DisplayScreen* displayOf(Screen* screen) { return dynamic_cast<DisplayScreen*>(screen); }

    // Red, green and blue of pixel (x, y) of the last presented frame.
    static std::vector<int> shownRgb(int x, int y)
    {
        auto frame = platform::testing::lastPresentedFrame();
        size_t at = (static_cast<size_t>(y) * static_cast<size_t>(frame.width) + static_cast<size_t>(x)) * 3;
        if (at + 2 >= frame.rgb.size())
            return {};
        return {frame.rgb[at], frame.rgb[at + 1], frame.rgb[at + 2]};
    }

    static int framesShown() { return platform::testing::lastPresentedFrame().count; }
};

}  // namespace screentest
