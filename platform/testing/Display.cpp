// The test API of the virtual display (platform/testing/Display.h).
#include "platform/testing/Display.h"

#include "backend/Display.h"
#include "ddraw/Machine.h"
#include "host/Fault.h"

namespace platform::testing {

namespace {

DisplayDriver toDriver(const DisplayDriverSettings& wanted)
{
    DisplayDriver d;
    d.name = wanted.name;
    d.description = wanted.description;
    d.guid = wanted.guid;
    d.videoMemory = wanted.videoMemory;
    d.has3D = wanted.has3D;
    d.gamma = wanted.gamma;
    d.stretch = wanted.stretch;
    d.mirror = wanted.mirror;
    d.rotation = wanted.rotation;
    d.modes555 = wanted.modes555;
    d.halZBufferDepths = wanted.halZBufferDepths;
    d.softwareZBufferDepths = wanted.softwareZBufferDepths;
    return d;
}

DisplayDriverSettings toSpec(const DisplayDriver& d)
{
    DisplayDriverSettings s;
    s.name = d.name;
    s.description = d.description;
    s.guid = d.guid;
    s.videoMemory = d.videoMemory;
    s.has3D = d.has3D;
    s.gamma = d.gamma;
    s.stretch = d.stretch;
    s.mirror = d.mirror;
    s.rotation = d.rotation;
    s.modes555 = d.modes555;
    s.halZBufferDepths = d.halZBufferDepths;
    s.softwareZBufferDepths = d.softwareZBufferDepths;
    return s;
}

}  // namespace

void resetDisplay() { virtualdisplay::reset(); }

void setDisplayDrivers(const std::vector<DisplayDriverSettings>& drivers)
{
    std::lock_guard<std::mutex> guard(virtualdisplay::lock());
    auto& list = virtualdisplay::state().drivers;
    list.clear();
    for (const DisplayDriverSettings& wanted : drivers)
        list.push_back(toDriver(wanted));
}

void setPrimaryDriver(const DisplayDriverSettings& driver)
{
    std::lock_guard<std::mutex> guard(virtualdisplay::lock());
    auto& list = virtualdisplay::state().drivers;
    if (list.empty())
        list.push_back(toDriver(driver));
    else
        list.front() = toDriver(driver);
}

DisplayDriverSettings primaryDriver()
{
    std::lock_guard<std::mutex> guard(virtualdisplay::lock());
    auto& list = virtualdisplay::state().drivers;
    return list.empty() ? DisplayDriverSettings{} : toSpec(list.front());
}

void setDisplayResolutions(const std::vector<std::pair<int, int>>& resolutions)
{
    std::lock_guard<std::mutex> guard(virtualdisplay::lock());
    auto& list = virtualdisplay::state().resolutions;
    list.clear();
    for (auto [w, h] : resolutions)
        list.push_back(Resolution{w, h});
}

void loseAllSurfaces() { ddraw::loseAllSurfaces(); }

void setFlipBusy(int times) { fault::set("IDirectDrawSurface4::Flip", DDERR_WASSTILLDRAWING, times); }

PresentedFrame lastPresentedFrame()
{
    std::lock_guard<std::mutex> guard(virtualdisplay::lock());
    const virtualdisplay::Frame& f = virtualdisplay::state().frame;
    return PresentedFrame{f.width, f.height, f.bitsPerPixel, f.pixels16, f.rgb, f.window, f.count};
}

CurrentDisplayMode currentDisplayMode()
{
    std::lock_guard<std::mutex> guard(virtualdisplay::lock());
    const DisplayMode& m = virtualdisplay::state().mode;
    return CurrentDisplayMode{m.width, m.height, m.bitsPerPixel, m.fullScreen};
}

}  // namespace platform::testing
