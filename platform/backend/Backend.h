// The machine under the platform layer: one backend is chosen once, when the first platform
// service starts (TORVIK_PLATFORM=sdl|virtual, default sdl, falling back to virtual with a
// log line when SDL cannot start a video driver). The core of a backend is the desktop, the
// clock and native windows with their events; it also hands out its service families (the
// display, the audio device, the input source), each declared in its own header beside this one.
#pragma once

#include "platform/types.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

struct Desktop {
    int width = 1024;
    int height = 768;
    int bitsPerPixel = 16;
};

// What a native window is made from; the host layer keeps everything else.
struct NativeWindowRequest {
    std::string title;
    int x = 0, y = 0;  // outer position on the desktop
    int clientWidth = 0;  // client area size
    int clientHeight = 0;
    bool framed = false;  // caption and border (WS_CAPTION) or a bare pop-up
    bool topmost = false;
    bool visible = false;
};

class DisplayBackend;
class AudioOutput;
class AudioSource;
struct AudioFormat;
namespace input {
class InputBackend;
}

class Backend {
public:
    virtual ~Backend() = default;

    virtual const char* name() const = 0;

    virtual Desktop desktop() = 0;
    // Milliseconds of the machine's monotonic clock.
    virtual uint32_t ticks() = 0;
    // Sleeps the calling thread; the virtual machine's clock moves on by at least that much.
    virtual void sleep(uint32_t milliseconds) = 0;
    // True when ticks() is a manual clock that waits move on (sync::waitFor), not real time.
    virtual bool manualClock() const = 0;

    // Native windows. The handle is the host layer's HWND; the backend keeps its own object
    // beside it. Frame sizes decide AdjustWindowRectEx (left, top, right, bottom thickness).
    virtual bool createWindow(HWND window, const NativeWindowRequest& wanted) = 0;
    virtual void destroyWindow(HWND window) = 0;
    virtual void setWindowTitle(HWND window, const std::string& title) = 0;
    virtual void showWindow(HWND window, bool visible) = 0;
    virtual void moveWindow(HWND window, int x, int y, int clientWidth, int clientHeight) = 0;
    virtual void setCursorVisible(bool visible) = 0;
    virtual RECT frameThickness(bool framed) = 0;

    // Turns pending machine events into posted window messages (caller's thread only).
    virtual void pumpEvents() = 0;

    // The service families, made on first use and kept as long as the backend.
    virtual DisplayBackend& display() = 0;
    virtual input::InputBackend& input() = 0;
    // Opens the audio device for `source` in `format` (the output may differ when the device
    // insists); null when there is none.
    virtual std::unique_ptr<AudioOutput> openAudio(AudioSource& source, const AudioFormat& format) = 0;
};

// The chosen backend (chooses on first use).
Backend& backend();

}  // namespace platform
