// The input device tests' fixture: a fresh virtual machine (nothing held, no joysticks), a
// top-level window, an input system on it (full screen or windowed), the log at level 4, and a
// 16-bit drawing target for the pointer.
#pragma once

#include "console/InputSystem.h"
#include "core/Tracking.h"
#include "gfx2d/TestSeam.h"
#include "platform/ddraw.h"
#include "platform/host.h"
#include "platform/testing.h"
#include "torvik/Report.h"

#include <fstream>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

// `SetUp` and `TearDown` bracket every test with the same resets, because the virtual machine, the
// log level and the console flag are global and would carry over. A derived fixture that holds
// devices should drop them before calling this `TearDown`, while the input system still exists.
class InputFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::testing::useVirtualMachine();
        platform::testing::clearFaults();
        platform::testing::resetDisplay();
        platform::testing::input::reset();
        setDebugLevel(4);
        // The devices live inside a console: once a console of an earlier test is gone, releases
        // would keep objects (their platform objects went with it).
        setConsoleExists(true);
        WNDCLASSEXA windowClass{};
        windowClass.cbSize = WNDCLASSEXA_SIZE;
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.lpszClassName = "InputTest";
        RegisterClassExA(&windowClass);
        window = CreateWindowExA(0, "InputTest", "input", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, nullptr, nullptr,
            nullptr, nullptr);
        // A fatal failure here skips the test body, but `TearDown` still runs.
        ASSERT_NE(window, nullptr);
    }

    void TearDown() override
    {
        // Order matters: bitmaps go before the DirectDraw object that made their surfaces, and the
        // input system before its window. The console flag is cleared only after these, because
        // releases depend on it.
        targets.clear();
        // Null unless the test called `makeTarget`.
        if (directDraw)
            directDraw->Release();
        system.reset();
        DestroyWindow(window);
        platform::testing::input::reset();
        platform::testing::clearFaults();
        platform::testing::resetDisplay();
        setConsoleExists(false);
        setDebugLevel(0);
    }

    // A second call builds the new system first and then destroys the old one, so references from
    // earlier calls become invalid.
    InputSystem& makeSystem(int fullScreen)
    {
        system = std::make_unique<InputSystem>(nullptr, fullScreen, window);
        EXPECT_TRUE(system->isUsable());
        return *system;
    }

    // A 5-6-5 bitmap of w x h filled with `fill`.
    Bitmap* makeTarget(int w, int h, unsigned short fill)
    {
        // Created on first use and shared by later targets. The first interface serves only to
        // query for the newer one, which holds its own reference, so it can be released at once.
        if (!directDraw) {
            IDirectDraw* first = nullptr;
            EXPECT_EQ(DirectDrawCreate(nullptr, &first, nullptr), DD_OK);
            first->QueryInterface(IID_IDirectDraw4, reinterpret_cast<void**>(&directDraw));
            first->Release();
            directDraw->SetCooperativeLevel(nullptr, DDSCL_NORMAL);
        }
        DDSURFACEDESC2 desc{};
        desc.dwSize = DDSURFACEDESC2_SIZE;
        // The flags tell DirectDraw which fields of the description are filled in.
        desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
        desc.dwWidth = DWORD(w);
        desc.dwHeight = DWORD(h);
        desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
        desc.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
        desc.ddpfPixelFormat.dwFlags = DDPF_RGB;
        desc.ddpfPixelFormat.dwRGBBitCount = 16;
        // The three masks cover all 16 bits without overlap, so a pixel is exactly one `unsigned
        // short`.
        desc.ddpfPixelFormat.dwRBitMask = 0xF800;
        desc.ddpfPixelFormat.dwGBitMask = 0x07E0;
        desc.ddpfPixelFormat.dwBBitMask = 0x001F;
        IDirectDrawSurface4* surface = nullptr;
        EXPECT_EQ(directDraw->CreateSurface(&desc, &surface, nullptr), DD_OK);
        // The fixture keeps ownership. The returned pointer stays valid until `TearDown` even when
        // the vector grows, since only the `unique_ptr`s move.
        targets.push_back(std::make_unique<SurfaceBitmap>(surface));
        Bitmap* target = targets.back().get();
        // Rows are reached through `getRow` while locked, so the fill does not assume that rows
        // lie next to each other in memory.
        target->lock(0, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                target->getRow(y)[x] = fill;
        target->unlock();
        return target;
    }

    // Returns the rows joined without padding, so pixel (x, y) is at y * width + x: in a 40-wide
    // bitmap, (20, 15) is element 620.
    static std::vector<unsigned short> pixels(Drawable* d)
    {
        std::vector<unsigned short> out;
        EXPECT_EQ(d->lock(0, 0), 0);
        for (int y = 0; y < d->getHeight(); ++y)
            out.insert(out.end(), d->getRow(y), d->getRow(y) + d->getWidth());
        d->unlock();
        return out;
    }

    // Reads torvik.log from the current directory; if it cannot be opened, the result is empty.
    static std::vector<std::string> logLines()
    {
        std::vector<std::string> lines;
        std::ifstream log("torvik.log");
        for (std::string line; std::getline(log, line);)
            lines.push_back(line);
        return lines;
    }

    // Reads the log afresh on each call and searches line by line, so a text spanning two lines is
    // not found.
    static bool logged(const std::string& text)
    {
        for (const std::string& line : logLines())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    HWND window = nullptr;
    std::unique_ptr<InputSystem> system;
    // A plain COM pointer, so `TearDown` has to release it by hand.
    IDirectDraw4* directDraw = nullptr;
    std::vector<std::unique_ptr<Bitmap>> targets;
};
