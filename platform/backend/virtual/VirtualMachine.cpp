// The virtual backend (see VirtualMachine.h). Windows are only records kept by the host layer;
// the clock is the manual clock of Sync.h; machine events wait in a queue for the next pump.
#include "backend/virtual/VirtualMachine.h"

#include "backend/virtual/VirtualAudio.h"
#include "backend/virtual/VirtualDisplay.h"
#include "backend/virtual/VirtualInput.h"
#include "host/Sync.h"
#include "host/Windows.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::virtualmachine {

namespace {

// Simulates a whole machine in memory, so that a test decides its desktop, time and events. Window
// calls succeed or do nothing, while display, input and audio are handed to their own virtual
// modules. Machine events are queued as functions by queueEvent and run in order by pumpEvents on
// the thread that pumps. The event queue has its own lock, separate from the one that guards the
// clock.
Desktop desktopFromSetting()
{
    Desktop desktop;
    if (const char* setting = std::getenv("TORVIK_VIRTUAL_DESKTOP")) {
        int width, height, bits;
        // The three numbers are looked at only after all of them were parsed. A setting such as
        // 800x600x12 fails the depth test and leaves the default desktop whole.
        if (std::sscanf(setting, "%dx%dx%d", &width, &height, &bits) == 3 && width > 0 && height > 0
            && (bits == 8 || bits == 16 || bits == 24 || bits == 32)) {
            desktop = Desktop{width, height, bits};
        }
    }
    return desktop;
}

std::mutex eventLock;
std::vector<std::function<void()>> pendingEvents;

class VirtualBackend final : public Backend {
public:
    const char* name() const override { return "virtual"; }
    Desktop desktop() override { return virtualmachine::desktop(); }

    uint32_t ticks() override
    {
        std::lock_guard<std::mutex> guard(sync::lock());
        return sync::virtualClock();
    }

    void sleep(uint32_t milliseconds) override
    {
        if (milliseconds == 0) {
            std::this_thread::yield();
            return;
        }
        std::unique_lock<std::mutex> guard(sync::lock());
        // The condition never holds, so a notification cannot satisfy the wait before its time is
        // up.
        sync::waitFor(guard, milliseconds, [] { return false; });
    }

    bool manualClock() const override { return true; }

    bool createWindow(HWND, const NativeWindowRequest&) override { return true; }
    void destroyWindow(HWND) override { }
    void setWindowTitle(HWND, const std::string&) override { }
    void showWindow(HWND, bool) override { }
    void moveWindow(HWND, int, int, int, int) override { }
    void setCursorVisible(bool) override { }
    // A captioned, sizeable frame as the original platform drew it: 4-pixel borders, 23 at the top.
    RECT frameThickness(bool framed) override { return framed ? RECT{4, 23, 4, 4} : RECT{0, 0, 0, 0}; }

    void pumpEvents() override
    {
        std::vector<std::function<void()>> events;
        {
            std::lock_guard<std::mutex> guard(eventLock);
            // The queue is emptied under the lock but run outside it, because an event may call
            // queueEvent, which takes the same mutex. Whatever it adds waits for the next pump.
            events.swap(pendingEvents);
        }
        for (auto& event : events)
            event();
    }

    DisplayBackend& display() override { return virtualdisplay::display(); }

    input::InputBackend& input() override
    {
        // Made on first use and then kept for the life of this backend, even if several threads
        // ask at once.
        std::call_once(inputMade, [this] { inputSource = input::virtualinput::create(); });
        return *inputSource;
    }

    std::unique_ptr<AudioOutput> openAudio(AudioSource& source, const AudioFormat&) override
    {
        // The requested format is ignored: the device opens in the format a test set, or gives
        // null when it is unavailable or already open.
        return virtualaudio::open(source);
    }

private:
    std::once_flag inputMade;
    std::unique_ptr<input::InputBackend> inputSource;
};

}  // namespace

std::unique_ptr<Backend> createBackend() { return std::make_unique<VirtualBackend>(); }

Desktop& desktop()
{
    // The environment is read at the first call only; after that the value changes through the
    // returned reference.
    static Desktop current = desktopFromSetting();
    return current;
}

void queueEvent(std::function<void()> event)
{
    std::lock_guard<std::mutex> guard(eventLock);
    pendingEvents.push_back(std::move(event));
}

void closeWindow(HWND window)
{
    // The handle is captured by value, and WM_CLOSE is not posted until a pump runs the function.
    queueEvent([window] { host::post(window, WM_CLOSE, 0, 0); });
}

void setFocus(HWND window, bool active)
{
    queueEvent([window, active] { host::postFocus(window, active); });
}

void reset()
{
    {
        std::lock_guard<std::mutex> guard(eventLock);
        pendingEvents.clear();
    }
    // Reads the environment again, so a setting changed since the first call takes effect here.
    desktop() = desktopFromSetting();
}

}  // namespace platform::virtualmachine
