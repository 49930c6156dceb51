// The video tests' fixture: a fresh virtual machine (16-bit 5-6-5 desktop, instant sleeps, a
// 44100 Hz stereo sound device) with a windowed console, bitmaps released with the fixture, and
// helpers that read pixels and wait for the library's threads.
#pragma once

#include "MediaFiles.h"
#include "platform/com.h"
#include "platform/testing.h"
#include "torvik/Bitmaps.h"
#include "torvik/Console.h"
#include "torvik/Report.h"
#include "torvik/SoundBuffer.h"
#include "torvik/Video.h"

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace videotest {

namespace audio = platform::testing::audio;

inline LRESULT windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

// Polls `done` for up to `ms` of real time.
inline bool waitFor(const std::function<bool()>& done, int ms = 3000)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

class VideoFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::testing::useVirtualMachine();
        platform::testing::resetDisplay();
        platform::testing::clearFaults();
        platform::testing::setDesktop(1024, 768, 16);
        platform::testing::setRealTimeSleep(false);
        audio::setDevice(audio::Format{44100, 16, 2});
        // The multimedia streams are objects of the platform's runtime: the thread initialises it.
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        console = newConsole(nullptr, SW_SHOW, 320, 240, 0, reinterpret_cast<void*>(&windowProc), 0);
        ASSERT_NE(console, nullptr);
        ASSERT_NE(console->getScreen(), nullptr);
        ASSERT_EQ(console->getScreen()->getFormatCode(), 0);
    }
    void TearDown() override
    {
        platform::testing::clearFaults();
        for (Drawable* d : made)
            d->release();
        if (getConsole())
            DestroyConsole(getConsole());
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        UnregisterClassA("Torvik", nullptr);
        platform::testing::resetDisplay();
        setDebugLevel(0);
        CoUninitialize();
    }

    Drawable* bitmap(int width, int height)
    {
        Drawable* d = newBitmap(width, height, 1);
        EXPECT_NE(d, nullptr);
        if (d)
            made.push_back(d);
        return d;
    }

    static std::vector<uint16_t> pixels(Drawable* d)
    {
        std::vector<uint16_t> out;
        if (d->lock(1, 0) != 0)
            return out;
        for (int y = 0; y < d->getHeight(); ++y)
            out.insert(out.end(), d->getRow(y), d->getRow(y) + d->getWidth());
        d->unlock();
        return out;
    }

    // The 5-6-5 pixel of test picture `frame` at (x, y) (every test colour is exact in 5-6-5).
    static uint16_t expected565(int frame, int x, int y)
    {
        uint32_t c = mediatest::testColor(frame, x, y);
        return static_cast<uint16_t>(((c >> 19) & 31) << 11 | ((c >> 10) & 63) << 5 | ((c >> 3) & 31));
    }

    // The test picture that `d` shows: the frame whose pixels all match, or -1.
    static int shownFrame(Drawable* d, int frames)
    {
        std::vector<uint16_t> shown = pixels(d);
        for (int f = 0; f < frames; ++f) {
            bool all = true;
            for (int y = 0; y < d->getHeight() && all; ++y)
                for (int x = 0; x < d->getWidth() && all; ++x)
                    all = shown[y * d->getWidth() + x] == expected565(f, x, y);
            if (all)
                return f;
        }
        return -1;
    }

    Console* console = nullptr;
    std::vector<Drawable*> made;
};

}  // namespace videotest
