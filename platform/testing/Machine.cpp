// The virtual machine's test API: desktop, manual clock, faults, windows and debugger output.
#include "platform/testing.h"

#include "backend/virtual/VirtualMachine.h"
#include "host/Fault.h"
#include "host/Sync.h"
#include "host/System.h"
#include "host/Windows.h"

namespace platform::detail {
void forceVirtualBackend();
}

namespace platform::testing {

void useVirtualMachine() { detail::forceVirtualBackend(); }

void setDesktop(int width, int height, int bitsPerPixel)
{
    virtualmachine::desktop() = Desktop{width, height, bitsPerPixel};
}

void advance(uint32_t milliseconds)
{
    std::lock_guard<std::mutex> guard(sync::lock());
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

void failNext(const std::string& operation, HRESULT result, int times) { fault::set(operation, result, times); }

void clearFaults() { fault::clear(); }

std::vector<HWND> windows() { return host::allWindows(); }

WindowInfo window(HWND handle)
{
    WindowInfo info;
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
    info.messages = window->messages;
    return info;
}

int cursorShowCount() { return host::cursorCount(); }

void closeWindow(HWND handle)
{
    virtualmachine::queueEvent([handle] { host::post(handle, WM_CLOSE, 0, 0); });
}

void setFocus(HWND handle, bool active)
{
    virtualmachine::queueEvent([handle, active] {
        if (active) {
            host::post(handle, WM_ACTIVATEAPP, TRUE, 0);
            host::post(handle, WM_ACTIVATE, WA_ACTIVE, 0);
        } else {
            host::post(handle, WM_ACTIVATE, WA_INACTIVE, 0);
            host::post(handle, WM_ACTIVATEAPP, FALSE, 0);
        }
    });
}

std::vector<std::string> debugOutput() { return host::debugOutput(); }

void clearDebugOutput() { host::clearDebugOutput(); }

}  // namespace platform::testing
