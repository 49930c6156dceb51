// The virtual machine's test API: desktop, manual clock, faults, windows and debugger output.
#include "platform/testing.h"

#include "backend/virtual/VirtualMachine.h"
#include "host/Fault.h"
#include "host/Sync.h"
#include "host/System.h"
#include "host/Windows.h"

#include <algorithm>
#include <functional>

namespace platform::detail {
// Gives tests control of the virtual machine: its desktop, its clock, injected faults, and a view
// of windows and debugger output. The clock belongs to the sync layer and is read and moved under
// that layer's lock. Faults are stored by operation name and come out when the code under test
// asks for that name.
void forceVirtualBackend();
}

namespace platform::testing {

void useVirtualMachine() { detail::forceVirtualBackend(); }

void recordMessages(bool on) { host::recordMessages(on); }

void setDesktop(int width, int height, int bitsPerPixel)
{
    virtualmachine::desktop() = Desktop{width, height, bitsPerPixel};
}

void advance(uint32_t milliseconds)
{
    std::lock_guard<std::mutex> guard(sync::lock());
    // Moves by a distance, not to a time: from 1000, advancing 250 aims for 1250. Reading and
    // moving under one lock keeps another thread from changing the clock in between.
    sync::reachVirtual(sync::virtualClock() + milliseconds);
}

uint32_t now()
{
    std::lock_guard<std::mutex> guard(sync::lock());
    return sync::virtualClock();
}

void setRealTimeSleep(bool enabled)
{
    std::lock_guard<std::mutex> guard(sync::lock());
    sync::realTimeWaits() = enabled;
}

// The name must match what the operation passes to the registry, such as "connect" for the socket
// call of that name.
void failNext(const std::string& operation, HRESULT result, int times)
{
    fault::set(operation, result, times);
}

void clearFaults() { fault::clear(); }

std::vector<HWND> windows()
{
    std::vector<HWND> all = host::allWindows();
    // Recorded windows may no longer be in the host's list, so they are added, each handle once.
    for (HWND recorded : host::recordedWindows())
        if (std::find(all.begin(), all.end(), recorded) == all.end())
            all.push_back(recorded);
    // Handles are numbered in order of creation.
    std::sort(all.begin(), all.end(), std::less<HWND>());
    return all;
}

WindowInfo window(HWND handle)
{
    WindowInfo info;
    // Messages are fetched before the lookup, so a window the host no longer finds still reports
    // what was recorded for it; its other fields keep their defaults.
    info.messages = host::recordedMessages(handle);
    host::Window* window = host::find(handle);
    if (!window)
        return info;
    info.className = window->className;
    info.title = window->title;
    info.style = window->style;
    info.exStyle = window->exStyle;
    info.x = window->x;
    info.y = window->y;
    info.width = window->width;
    info.height = window->height;
    info.clientWidth = window->clientWidth();
    info.clientHeight = window->clientHeight();
    info.visible = window->visible;
    info.alive = window->alive;
    return info;
}

int cursorShowCount() { return host::cursorCount(); }

void closeWindow(HWND handle) { virtualmachine::closeWindow(handle); }

void setFocus(HWND handle, bool active) { virtualmachine::setFocus(handle, active); }

void recordDebugOutput(bool on) { host::recordDebugOutput(on); }

std::vector<std::string> debugOutput() { return host::debugOutput(); }

void clearDebugOutput() { host::clearDebugOutput(); }

}  // namespace platform::testing
