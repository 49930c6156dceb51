// The 3D tests' fixture: the console fixture with a window screen of 320 x 240 (in system memory
// unless a test asks otherwise), its 3D screen, and helpers that read the device's states and
// the back buffer's pixels.
#pragma once

#include "ConsoleFixture.h"
#include "gfx3d/Screen3DImpl.h"
#include "platform/d3d.h"
#include "torvik/Camera.h"
#include "torvik/Light.h"
#include "torvik/Screen3D.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace gfx3dtest {

class Screen3DFixture : public consoletest::ConsoleFixture {
protected:
    static constexpr int width = 320;
    static constexpr int height = 240;

    // A console with its 3D screen; `systemMemory` selects the software device directly.
    Screen3DImpl* openScreen3D(bool systemMemory = true)
    {
        Console* console = open(width, height, 0, systemMemory ? TORVIK_CONSOLE_SYSTEM_MEMORY : 0);
        if (!console)
            return nullptr;
        return static_cast<Screen3DImpl*>(initScreen3D());
    }

    static IDirect3DDevice3* device() { return getConsole()->getScreen3D()->getDevice(); }

    static DWORD renderState(D3DRENDERSTATETYPE state)
    {
        DWORD value = 0xDEADBEEF;
        if (device())
            device()->GetRenderState(state, &value);
        return value;
    }
    static DWORD lightState(D3DLIGHTSTATETYPE state)
    {
        DWORD value = 0xDEADBEEF;
        if (device())
            device()->GetLightState(state, &value);
        return value;
    }
    static DWORD stageState(D3DTEXTURESTAGESTATETYPE state)
    {
        DWORD value = 0xDEADBEEF;
        if (device())
            device()->GetTextureStageState(0, state, &value);
        return value;
    }
    static D3DMATRIX transform(D3DTRANSFORMSTATETYPE state)
    {
        D3DMATRIX m{};
        if (device())
            device()->GetTransform(state, &m);
        return m;
    }

    // The console screen's back buffer, row by row.
    static std::vector<uint16_t> backBuffer()
    {
        Screen* screen = getConsole()->getScreen();
        std::vector<uint16_t> pixels;
        if (screen->lock(0, 0) != 0)
            return pixels;
        const auto* bits = static_cast<const uint8_t*>(screen->getBits());
        for (int y = 0; y < screen->getHeight(); ++y) {
            const auto* row
                = reinterpret_cast<const uint16_t*>(bits + static_cast<size_t>(y) * screen->getPitch());
            pixels.insert(pixels.end(), row, row + screen->getWidth());
        }
        screen->unlock();
        return pixels;
    }

    static uint16_t pixelOf(const std::vector<uint16_t>& pixels, int x, int y)
    {
        return pixels[static_cast<size_t>(y) * width + static_cast<size_t>(x)];
    }

    static uint16_t screenColour(int r, int g, int b)
    {
        return getConsole()->getScreen()->makeColor(r, g, b);
    }

    static int countLogged(const std::string& line)
    {
        auto lines = logLines();
        return static_cast<int>(std::count(lines.begin(), lines.end(), line));
    }
};

}  // namespace gfx3dtest
