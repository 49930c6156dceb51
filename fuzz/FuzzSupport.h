// What the fuzz targets share: a scratch directory to work in (the library writes torvik.log and
// other files into the current directory, which must not be the source tree) and a console on
// the virtual machine for the targets that make bitmaps.
#pragma once

#include "platform/testing.h"
#include "torvik/Console.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fuzzsupport {

inline void enterScratchDirectory()
{
    std::string dir = (std::filesystem::temp_directory_path() / "torvik-fuzz-XXXXXX").string();
    if (mkdtemp(dir.data()))
        std::filesystem::current_path(dir);
}

inline LRESULT windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

// A windowed console of the given size on a 1024 x 768 16-bit virtual desktop; aborts when it
// cannot be made, since no input could then be tested.
inline Console* openConsole(int width, int height)
{
    platform::testing::useVirtualMachine();
    platform::testing::setDesktop(1024, 768, 16);
    Console* console
        = newConsole(nullptr, SW_SHOW, width, height, 0, reinterpret_cast<void*>(&windowProc), 0);
    if (!console || !console->getScreen())
        std::abort();
    return console;
}

}  // namespace fuzzsupport
