// The test API of the virtual display (platform/testing/Display.h).
#include "platform/testing/Display.h"

#include "backend/virtual/VirtualDisplay.h"
#include "ddraw/Machine.h"
#include "host/Fault.h"

namespace platform::testing {

// Sets up and inspects the virtual display that the graphics code runs against. Drivers,
// resolutions, the mode and the last frame live in one shared state, which the calls here that
// touch it directly reach under the display's lock and hand out by value. Surface loss and busy
// flips go through the drawing code and the fault registry instead.
void resetDisplay() { virtualdisplay::reset(); }

void setDisplayDrivers(const std::vector<DisplayDriverSettings>& drivers)
{
    std::lock_guard<std::mutex> guard(virtualdisplay::lock());
    virtualdisplay::state().drivers = drivers;
}

void setPrimaryDriver(const DisplayDriverSettings& driver)
{
    std::lock_guard<std::mutex> guard(virtualdisplay::lock());
    auto& list = virtualdisplay::state().drivers;
    // Replaces only the first entry, so any further drivers keep their places; an empty list gains
    // its first.
    if (list.empty())
        list.push_back(driver);
    else
        list.front() = driver;
}

DisplayDriverSettings primaryDriver()
{
    std::lock_guard<std::mutex> guard(virtualdisplay::lock());
    auto& list = virtualdisplay::state().drivers;
    return list.empty() ? DisplayDriverSettings{} : list.front();
}

void setDisplayResolutions(const std::vector<Resolution>& resolutions)
{
    std::lock_guard<std::mutex> guard(virtualdisplay::lock());
    virtualdisplay::state().resolutions = resolutions;
}

void loseAllSurfaces() { ddraw::loseAllSurfaces(); }

// The fault is matched by this exact operation name, so it must equal the one the flip code asks
// the registry for.
void setFlipBusy(int times) { fault::set("IDirectDrawSurface4::Flip", DDERR_WASSTILLDRAWING, times); }

PresentedFrame lastPresentedFrame()
{
    std::lock_guard<std::mutex> guard(virtualdisplay::lock());
    return virtualdisplay::state().frame;
}

CurrentDisplayMode currentDisplayMode()
{
    std::lock_guard<std::mutex> guard(virtualdisplay::lock());
    return virtualdisplay::state().mode;
}

}  // namespace platform::testing
