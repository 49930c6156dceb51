// The sdl backend's host side: SDL2 video and events. A native window is an SDL window of the
// client size; its events become the window messages a Win32 window procedure expects, posted
// on the caller's thread when the loop pumps (SDL's event queue is only read there). A lost
// display connection closes every window as a user would (WM_CLOSE), and no SDL video call
// is made after it.
#include "backend/sdl/SdlHost.h"

#include "backend/sdl/SdlConnection.h"
#include "backend/sdl/SdlKeys.h"
#include "host/Windows.h"
#include "platform/host.h"

#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::sdl {

namespace {

// Guards nativeWindows only, and is held just for lookups and changes. SDL calls and posted
// messages happen after it is released. The observers list is not covered by it.
std::mutex windowLock;
// Holds a window from createWindow until destroyWindow. No null is ever stored, because
// createWindow returns before the insertion when SDL gives no window; handleOf relies on that.
std::map<HWND, SDL_Window*> nativeWindows;
std::vector<EventObserver> observers;

// Packs x into the low word and y into the high word, as mouse, size and move messages carry them.
// Going through int16_t keeps the sign in 16 bits: x = -5 becomes 0xFFFB, which the receiver
// sign-extends back to -5.
LPARAM pointParam(int x, int y)
{
    return static_cast<LPARAM>(
        MAKELONG(static_cast<WORD>(static_cast<int16_t>(x)), static_cast<WORD>(static_cast<int16_t>(y))));
}

// Builds the wParam flags of mouse messages from the button and modifier state SDL holds when the
// message is made, not from the event itself. KMOD_SHIFT and KMOD_CTRL each cover the left and the
// right key.
WPARAM mouseKeys()
{
    Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
    SDL_Keymod mod = SDL_GetModState();
    WPARAM keys = 0;
    if (buttons & SDL_BUTTON_LMASK)
        keys |= MK_LBUTTON;
    if (buttons & SDL_BUTTON_RMASK)
        keys |= MK_RBUTTON;
    if (buttons & SDL_BUTTON_MMASK)
        keys |= MK_MBUTTON;
    if (mod & KMOD_SHIFT)
        keys |= MK_SHIFT;
    if (mod & KMOD_CTRL)
        keys |= MK_CONTROL;
    return keys;
}

void postWindowEvent(HWND window, const SDL_WindowEvent& event)
{
    switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
        host::post(window, WM_CLOSE, 0, 0);
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        host::postFocus(window, true);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        host::postFocus(window, false);
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        host::post(window, WM_PAINT, 0, 0);
        break;
    // SDL sends this for every size change, those made through SDL_SetWindowSize included, whereas
    // SDL_WINDOWEVENT_RESIZED comes only for changes from outside. data1 and data2 are the new
    // width and height.
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        host::post(window, WM_SIZE, SIZE_RESTORED, pointParam(event.data1, event.data2));
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        host::post(window, WM_SIZE, SIZE_MINIMIZED, 0);
        break;
    case SDL_WINDOWEVENT_MOVED:
        host::post(window, WM_MOVE, 0, pointParam(event.data1, event.data2));
        break;
    default:
        break;
    }
}

// Rebuilds the lParam of a Win32 key message: repeat count 1, scan code in bits 16 to 23, extended
// key in bit 24, previous state in bit 30, release in bit 31. Releasing the up arrow, code 0xC8,
// gives 0x48 in the scan code bits plus bits 24, 30 and 31, so 0xC1480001.
void postKey(HWND window, const SDL_KeyboardEvent& event)
{
    KeyCodes codes = keyCodesOf(event.keysym.scancode);
    bool down = event.type == SDL_KEYDOWN;
    bool alt = (event.keysym.mod & KMOD_ALT) != 0;
    LPARAM lParam = 1 | (static_cast<LPARAM>(codes.scanCode & 0x7F) << 16);
    // The key table marks extended keys with the top bit of the scan code; Win32 wants that as a
    // flag of its own, so the code above is cut to 7 bits.
    if (codes.scanCode & 0x80)
        lParam |= LPARAM{1} << 24;
    // Bit 30 says that the key was down before this message, which holds for an auto-repeat and
    // for any release.
    if (event.repeat || !down)
        lParam |= LPARAM{1} << 30;
    if (!down)
        lParam |= LPARAM{1} << 31;
    UINT message = alt ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
    host::post(window, message, static_cast<WPARAM>(codes.virtualKey), lParam);
    // Keys that produce control characters have no text input event.
    if (down && !alt) {
        int character = 0;
        // For Backspace, Tab, Enter and Escape the virtual key equals the control character, so it
        // is passed on as it is. Other characters arrive as SDL_TEXTINPUT in translate; adding
        // them here would deliver them twice. Auto-repeats count as presses and give a character
        // each time.
        switch (codes.virtualKey) {
        case 0x08:
        case 0x09:
        case 0x0D:
        case 0x1B:
            character = codes.virtualKey;
            break;
        default:
            break;
        }
        if (character)
            host::post(window, WM_CHAR, static_cast<WPARAM>(character), lParam);
    }
}

void postMouseButton(HWND window, const SDL_MouseButtonEvent& event)
{
    bool down = event.type == SDL_MOUSEBUTTONDOWN;
    UINT message;
    switch (event.button) {
    case SDL_BUTTON_LEFT:
        message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
        break;
    case SDL_BUTTON_RIGHT:
        message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
        break;
    case SDL_BUTTON_MIDDLE:
        message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
        break;
    // Further buttons have no window message here; the input side still sees them, since its
    // observer runs before translate.
    default:
        return;
    }
    int x = event.x, y = event.y;
    // The mouse position must be mapped before it is packed, so that a click on a scaled frame is
    // reported in the frame's own pixels.
    windowToFrame(window, x, y);
    host::post(window, message, mouseKeys(), pointParam(x, y));
}

// Turns one SDL event into posted window messages. Events that name a window are dropped when
// handleOf finds no host window for the id, for instance after destroyWindow has removed it.
void translate(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_QUIT:
        // Quitting concerns no single window, so each live one is asked to close and its window
        // procedure decides what follows.
        for (HWND window : host::allWindows())
            if (host::live(window))
                host::post(window, WM_CLOSE, 0, 0);
        break;
    case SDL_WINDOWEVENT:
        if (HWND window = handleOf(event.window.windowID))
            postWindowEvent(window, event.window);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (HWND window = handleOf(event.key.windowID))
            postKey(window, event.key);
        break;
    case SDL_TEXTINPUT:
        if (HWND window = handleOf(event.text.windowID))
            for (const char* c = event.text.text; *c; ++c)
                host::post(window, WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(*c)), 1);
        break;
    case SDL_MOUSEMOTION:
        if (HWND window = handleOf(event.motion.windowID)) {
            int x = event.motion.x, y = event.motion.y;
            windowToFrame(window, x, y);
            host::post(window, WM_MOUSEMOVE, mouseKeys(), pointParam(x, y));
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (HWND window = handleOf(event.button.windowID))
            postMouseButton(window, event.button);
        break;
    case SDL_MOUSEWHEEL:
        // The wheel delta stands in the high word, 120 per notch. One notch back gives -120, which
        // shifted as an unsigned value becomes 0xFF880000, and the high word reads as -120 again.
        if (HWND window = handleOf(event.wheel.windowID))
            host::post(window, WM_MOUSEWHEEL,
                static_cast<WPARAM>(static_cast<uint32_t>(event.wheel.y * 120) << 16), 0);
        break;
    default:
        break;
    }
}

class SdlBackend final : public Backend {
public:
    ~SdlBackend() override
    {
        // On a dead connection SDL's shutdown would wait for the windows to be unmapped.
        if (!connectionLost())
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    const char* name() const override { return "sdl"; }

    Desktop desktop() override
    {
        SDL_DisplayMode mode;
        // Without a known desktop mode the caller gets a default Desktop.
        if (SDL_GetDesktopDisplayMode(0, &mode) != 0)
            return Desktop{};
        int bits = SDL_BITSPERPIXEL(mode.format);
        // 24-bit pixel formats stored in 32-bit words are 32-bit desktops to the platform.
        if (bits == 24 && SDL_BYTESPERPIXEL(mode.format) == 4)
            bits = 32;
        return Desktop{mode.w, mode.h, bits};
    }

    // Milliseconds of a clock that never runs backwards, cut to 32 bits. The count wraps after
    // about 49.7 days; unsigned differences between two readings stay right across one wrap.
    uint32_t ticks() override
    {
        using namespace std::chrono;
        return static_cast<uint32_t>(
            duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }

    void sleep(uint32_t milliseconds) override
    {
        // Zero gives up the rest of the time slice without a set wait, as Win32's Sleep(0) does.
        if (milliseconds == 0)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }

    bool manualClock() const override { return false; }

    bool createWindow(HWND window, const NativeWindowRequest& wanted) override
    {
        if (connectionLost())
            return false;
        // The window starts hidden and is shown only at the end, once it is in nativeWindows and
        // its connection is watched. Events that showing it causes can then be matched to the
        // handle.
        Uint32 flags = SDL_WINDOW_HIDDEN;
        if (!wanted.framed)
            flags |= SDL_WINDOW_BORDERLESS;
        if (wanted.topmost)
            flags |= SDL_WINDOW_ALWAYS_ON_TOP;
        SDL_Window* native = SDL_CreateWindow(
            wanted.title.c_str(), wanted.x, wanted.y, wanted.clientWidth, wanted.clientHeight, flags);
        if (!native) {
            log(1, (std::string("SDL could not create a window: ") + SDL_GetError()).c_str());
            return false;
        }
        {
            std::lock_guard<std::mutex> guard(windowLock);
            nativeWindows[window] = native;
        }
        // Needs a real window, since the display connection is found through it. Later windows on
        // the same connection change nothing.
        watchConnection(native);
        if (wanted.visible)
            SDL_ShowWindow(native);
        return true;
    }

    // Looks the window up itself instead of calling windowOf, which gives null after a lost
    // connection; the entry has to go in that case too. It is removed before SDL destroys the
    // window, so no lookup can return a window that is already gone.
    void destroyWindow(HWND window) override
    {
        SDL_Window* native = nullptr;
        {
            std::lock_guard<std::mutex> guard(windowLock);
            auto it = nativeWindows.find(window);
            if (it == nativeWindows.end())
                return;
            native = it->second;
            nativeWindows.erase(it);
        }
        if (!connectionLost())
            SDL_DestroyWindow(native);
    }

    void setWindowTitle(HWND window, const std::string& title) override
    {
        // As in showWindow and moveWindow, windowOf gives null for an unknown handle or a lost
        // connection, and the call then does nothing.
        if (SDL_Window* native = windowOf(window))
            SDL_SetWindowTitle(native, title.c_str());
    }

    void showWindow(HWND window, bool visible) override
    {
        if (SDL_Window* native = windowOf(window))
            visible ? SDL_ShowWindow(native) : SDL_HideWindow(native);
    }

    void moveWindow(HWND window, int x, int y, int clientWidth, int clientHeight) override
    {
        if (SDL_Window* native = windowOf(window)) {
            SDL_SetWindowPosition(native, x, y);
            SDL_SetWindowSize(native, clientWidth, clientHeight);
        }
    }

    void setCursorVisible(bool visible) override
    {
        // Sets the state outright; unlike Win32's ShowCursor, SDL keeps no count of shows and
        // hides.
        if (!connectionLost())
            SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
    }

    // SDL cannot tell a frame's size before a window exists; these are the usual decorations.
    RECT frameThickness(bool framed) override { return framed ? RECT{4, 23, 4, 4} : RECT{0, 0, 0, 0}; }

    // Drains SDL's queue, showing each event to the observers before translate posts its messages.
    // The input state is therefore up to date before the matching window message is queued.
    void pumpEvents() override
    {
        SDL_Event event;
        // Asked again before every poll, because handling an event can itself reveal the loss, and
        // SDL must not be polled after that.
        while (!connectionLost() && SDL_PollEvent(&event)) {
            for (auto& observer : observers)
                observer(event);
            translate(event);
        }
        // Runs once per backend, however often the loop pumps afterwards. The handles are copied
        // under the lock and the messages posted after it is released, so posting never runs with
        // windowLock held.
        if (connectionLost() && !closedForLoss) {
            closedForLoss = true;
            std::vector<HWND> windows;
            {
                std::lock_guard<std::mutex> guard(windowLock);
                for (auto& entry : nativeWindows)
                    windows.push_back(entry.first);
            }
            for (HWND window : windows)
                host::post(window, WM_CLOSE, 0, 0);
        }
    }

    DisplayBackend& display() override { return displayBackend(); }

    input::InputBackend& input() override
    {
        // Made on first use and only once, because building the input also registers its event
        // observer; a second one would feed each event twice.
        std::call_once(inputMade, [this] { inputSource = createInput(); });
        return *inputSource;
    }

    std::unique_ptr<AudioOutput> openAudio(AudioSource& source, const AudioFormat& format) override
    {
        // The namespace must be named: a plain openAudio would find this member and call it
        // without end.
        return sdl::openAudio(source, format);
    }

private:
    std::once_flag inputMade;
    std::unique_ptr<input::InputBackend> inputSource;
    bool closedForLoss = false;
};

}  // namespace

std::unique_ptr<Backend> createBackend()
{
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        return nullptr;
    return std::make_unique<SdlBackend>();
}

// The gate for SDL calls on a window: once the connection is lost it answers null for every
// handle, so callers that test the result make no such call.
SDL_Window* windowOf(HWND handle)
{
    if (connectionLost())
        return nullptr;
    std::lock_guard<std::mutex> guard(windowLock);
    auto it = nativeWindows.find(handle);
    return it == nativeWindows.end() ? nullptr : it->second;
}

// SDL turns the id into its window, then the map is searched by value. An id SDL no longer knows
// gives a null window, which matches no entry.
HWND handleOf(Uint32 windowId)
{
    SDL_Window* native = SDL_GetWindowFromID(windowId);
    std::lock_guard<std::mutex> guard(windowLock);
    for (auto& [handle, window] : nativeWindows)
        if (window == native)
            return handle;
    return nullptr;
}

// Observers are called in the order they were added, and there is no way to remove one. Add them
// on the pumping thread and not from inside an observer, since growing the vector would invalidate
// the loop in pumpEvents.
void addEventObserver(EventObserver observer) { observers.push_back(std::move(observer)); }

}  // namespace platform::sdl
