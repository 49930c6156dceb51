// Window classes, windows and the message queue, as a Win32 program's window procedure and
// message loop expect them. A destroyed window leaves the registry at once; handles are numbers
// never reused, so a stale handle finds nothing. The backend makes the native window and turns its
// events into messages when the loop pumps. Delivered messages are recorded only while the test
// API asks.
#include "host/Windows.h"

#include "backend/Backend.h"
#include "host/Sync.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <strings.h>

namespace platform::host {

namespace {

// CreateWindowExA copies the name and procedure from here into each window, so a window does not
// depend on its class staying registered.
struct WindowClass {
    std::string name;
    UINT style = 0;
    WNDPROC proc = nullptr;
    HINSTANCE instance = nullptr;
    HICON icon = nullptr, smallIcon = nullptr;
    HCURSOR cursor = nullptr;
};

// Windows are made and used on the caller's thread; posting may come from any thread.
std::recursive_mutex registryLock;
// Guarded by registryLock, as are windowList and the two counters below.
std::vector<std::unique_ptr<WindowClass>> classes;
std::map<uintptr_t, std::unique_ptr<Window>> windowList;  // by handle: oldest first
// Starts above zero, so no window gets the null handle. resetAll leaves it running on, which keeps
// handles from before a reset stale.
uintptr_t nextHandle = 0x10000;
ATOM nextAtom = 0xC000;

std::deque<MSG> queue;  // guarded by sync::lock()
// Quit is a flag rather than a queued message, so messages already waiting are handed out before
// it. Guarded by sync::lock(), like quitCode.
bool quitPosted = false;
int quitCode = 0;
int cursorShow = 0;

// Atomic so that deliver() can skip recordLock altogether while nothing is recorded.
std::atomic<bool> recording{false};
std::mutex recordLock;
std::map<uintptr_t, std::vector<MessageRecord>> records;  // guarded by recordLock

HWND handleOf(uintptr_t id) { return reinterpret_cast<HWND>(id); }
uintptr_t idOf(HWND handle) { return reinterpret_cast<uintptr_t>(handle); }

// Makes a window record with a fresh handle.
HWND addWindow()
{
    std::lock_guard<std::recursive_mutex> guard(registryLock);
    uintptr_t id = nextHandle++;
    windowList.emplace(id, std::make_unique<Window>());
    return handleOf(id);
}

// Forgets a window and the messages still queued for it, as the original platform does.
void dropWindow(HWND handle)
{
    // Declared outside the block so the Window is freed after registryLock is released. The
    // registry and queue locks are taken one after the other here, not nested.
    std::unique_ptr<Window> gone;
    {
        std::lock_guard<std::recursive_mutex> guard(registryLock);
        auto it = windowList.find(idOf(handle));
        if (it == windowList.end())
            return;
        gone = std::move(it->second);
        windowList.erase(it);
    }
    std::lock_guard<std::mutex> guard(sync::lock());
    std::erase_if(queue, [handle](const MSG& msg) { return msg.hwnd == handle; });
}

// Ignores case. The caller holds registryLock and must finish with the pointer before releasing
// it, since UnregisterClassA may free the entry.
WindowClass* findClass(LPCSTR name)
{
    for (auto& c : classes)
        if (strcasecmp(c->name.c_str(), name) == 0)
            return c.get();
    return nullptr;
}

// A null `window` accepts messages for any window, and a filter of 0 to 0 accepts any message.
// Otherwise both ends count: 5 to 5 accepts only message 5.
bool matches(const MSG& msg, HWND window, UINT filterMin, UINT filterMax)
{
    if (window && msg.hwnd != window)
        return false;
    if (filterMin == 0 && filterMax == 0)
        return true;
    return msg.message >= filterMin && msg.message <= filterMax;
}

// Takes the first matching message (or the quit message once the queue holds no other).
bool takeMessage(MSG* out, HWND window, UINT filterMin, UINT filterMax, bool remove)
{
    std::lock_guard<std::mutex> guard(sync::lock());
    // Messages that do not match are passed over and keep their place in the queue.
    for (auto it = queue.begin(); it != queue.end(); ++it) {
        if (!matches(*it, window, filterMin, filterMax))
            continue;
        *out = *it;
        if (remove)
            queue.erase(it);
        return true;
    }
    // Reached when no queued message matches, even if others remain. The window and the filter are
    // not applied to quit, and a look without removal leaves the flag set, so the next call
    // reports it again.
    if (quitPosted) {
        *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(quitCode), 0, 0, {}};
        if (remove)
            quitPosted = false;
        return true;
    }
    return false;
}

}  // namespace

// Also finds a window that is still being set up. The lock covers only the lookup: the pointer
// dies with dropWindow() or resetAll(), so look the handle up again after anything that may run a
// window procedure.
Window* find(HWND handle)
{
    std::lock_guard<std::recursive_mutex> guard(registryLock);
    auto it = windowList.find(idOf(handle));
    return it == windowList.end() ? nullptr : it->second.get();
}

// Stricter than find(): a handle exists from addWindow() on, but its window is live only once
// CreateWindowExA has filled it in and set `alive`.
Window* live(HWND handle)
{
    Window* window = find(handle);
    return window && window->alive ? window : nullptr;
}

// A snapshot in handle order. Windows may go while the caller walks it, so each handle should be
// checked with live() before use.
std::vector<HWND> allWindows()
{
    std::lock_guard<std::recursive_mutex> guard(registryLock);
    std::vector<HWND> handles;
    for (auto& [id, window] : windowList)
        handles.push_back(handleOf(id));
    return handles;
}

// Calls the procedure directly on the current thread, after find() has released registryLock. The
// procedure may send further messages or destroy the window, so callers must not rely on an
// earlier Window pointer afterwards. A missing window answers 0, which CreateWindowExA takes as a
// refusal of WM_NCCREATE.
LRESULT deliver(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    Window* window = find(handle);
    if (!window || !window->proc)
        return 0;
    // Recorded before the call, so messages sent from inside the procedure come after the one that
    // caused them.
    if (recording.load(std::memory_order_relaxed)) {
        std::lock_guard<std::mutex> guard(recordLock);
        records[idOf(handle)].push_back({message, wParam, lParam});
    }
    return window->proc(handle, message, wParam, lParam);
}

// Takes sync::lock() itself, and that mutex is not recursive, so the caller must not hold it. The
// notification ends the short wait in GetMessageA.
void post(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    std::lock_guard<std::mutex> guard(sync::lock());
    queue.push_back(MSG{handle, message, wParam, lParam, 0, {}});
    sync::changed().notify_all();
}

// The order is mirrored: the application message comes first on gaining focus and last on losing
// it.
void postFocus(HWND handle, bool active)
{
    if (active) {
        post(handle, WM_ACTIVATEAPP, TRUE, 0);
        post(handle, WM_ACTIVATE, WA_ACTIVE, 0);
    } else {
        post(handle, WM_ACTIVATE, WA_INACTIVE, 0);
        post(handle, WM_ACTIVATEAPP, FALSE, 0);
    }
}

void recordMessages(bool on)
{
    std::lock_guard<std::mutex> guard(recordLock);
    recording = on;
    if (!on)
        records.clear();
}

// Answers a copy. Records are keyed by handle and not removed by dropWindow(), so a destroyed
// window's messages can still be read.
std::vector<MessageRecord> recordedMessages(HWND handle)
{
    std::lock_guard<std::mutex> guard(recordLock);
    auto it = records.find(idOf(handle));
    return it == records.end() ? std::vector<MessageRecord>{} : it->second;
}

std::vector<HWND> recordedWindows()
{
    std::lock_guard<std::mutex> guard(recordLock);
    std::vector<HWND> handles;
    for (auto& [id, messages] : records)
        handles.push_back(handleOf(id));
    return handles;
}

// WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, so the whole mask is compared.
// WS_BORDER alone falls through to the one-pixel frame.
RECT frameFor(DWORD style)
{
    if ((style & WS_CAPTION) == WS_CAPTION)
        return backend().frameThickness(true);
    if (style & (WS_BORDER | WS_THICKFRAME | WS_DLGFRAME))
        return RECT{1, 1, 1, 1};
    return RECT{0, 0, 0, 0};
}

int cursorCount() { return cursorShow; }

// Tears down without telling the window procedures: native windows are closed through the backend
// and no WM_DESTROY is delivered.
void resetAll()
{
    {
        std::lock_guard<std::recursive_mutex> guard(registryLock);
        for (auto& [id, window] : windowList)
            if (window->alive && window->native)
                backend().destroyWindow(handleOf(id));
        windowList.clear();
        classes.clear();
    }
    {
        std::lock_guard<std::mutex> guard(recordLock);
        records.clear();
    }
    std::lock_guard<std::mutex> guard(sync::lock());
    queue.clear();
    quitPosted = false;
    cursorShow = 0;
}

}  // namespace platform::host

using namespace platform;
using host::Window;

// Answers 0 for a missing structure, name or procedure and for a name already taken in any case;
// an atom is used up only on success.
ATOM RegisterClassExA(const WNDCLASSEXA* windowClass)
{
    if (!windowClass || !windowClass->lpszClassName || !windowClass->lpfnWndProc)
        return 0;
    std::lock_guard<std::recursive_mutex> guard(host::registryLock);
    if (host::findClass(windowClass->lpszClassName))
        return 0;  // the first registration stays, as on the original platform
    auto entry = std::make_unique<host::WindowClass>();
    entry->name = windowClass->lpszClassName;
    entry->style = windowClass->style;
    entry->proc = windowClass->lpfnWndProc;
    entry->instance = windowClass->hInstance;
    entry->icon = windowClass->hIcon;
    entry->smallIcon = windowClass->hIconSm;
    entry->cursor = windowClass->hCursor;
    host::classes.push_back(std::move(entry));
    return host::nextAtom++;
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE)
{
    std::lock_guard<std::recursive_mutex> guard(host::registryLock);
    auto it = std::find_if(host::classes.begin(), host::classes.end(),
        [&](auto& c) { return strcasecmp(c->name.c_str(), className) == 0; });
    if (it == host::classes.end())
        return FALSE;
    host::classes.erase(it);
    return TRUE;
}

// Creation runs in steps: register the handle, fill in the window, ask the procedure with
// WM_NCCREATE, make the native window, then announce WM_CREATE. Any refusal on the way undoes what
// exists so far and answers null.
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
    int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param)
{
    HWND handle;
    Window* window;
    {
        std::lock_guard<std::recursive_mutex> guard(host::registryLock);
        host::WindowClass* windowClass = className ? host::findClass(className) : nullptr;
        if (!windowClass)
            return nullptr;
        handle = host::addWindow();
        window = host::find(handle);
        // Copied while registryLock is held, because the class entry may be gone once it is
        // released.
        window->className = windowClass->name;
        window->proc = windowClass->proc;
    }
    Desktop desktop = backend().desktop();
    // A default x also replaces the given y, and a default width the given height. On a 1920 by
    // 1080 desktop the default size is 960 by 540.
    if (x == CW_USEDEFAULT)
        x = y = 0;
    if (width == CW_USEDEFAULT)
        width = desktop.width / 2, height = desktop.height / 2;
    window->instance = instance;
    window->title = windowName ? windowName : "";
    window->style = style;
    window->exStyle = exStyle;
    window->x = x, window->y = y, window->width = width, window->height = height;
    window->frame = host::frameFor(style);
    // Set before the first message, so that the procedure can already use calls which need a live
    // window, such as SetWindowTextA.
    window->alive = true;

    // One structure on this stack frame serves both creation messages, so the procedure must not
    // keep the pointer it gets in lParam.
    CREATESTRUCTA create{param, instance, menu, parent, height, width, y, x, static_cast<LONG>(style),
        windowName, className, exStyle};
    // The window procedure may destroy the window it is creating, so it is looked up again after
    // every message.
    auto fail = [&] {
        // Closes the native window only if one was made; dropWindow() does nothing if the
        // procedure has already destroyed the window.
        if (Window* left = host::find(handle); left && left->native)
            backend().destroyWindow(handle);
        host::dropWindow(handle);
        return static_cast<HWND>(nullptr);
    };
    // Zero refuses the window. DefWindowProcA answers TRUE here, so a procedure that passes the
    // message on lets creation continue.
    if (!host::deliver(handle, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&create)))
        return fail();
    window = host::live(handle);
    if (!window)
        return fail();

    NativeWindowRequest wanted;
    // Taken from the window rather than from windowName, so a title set during WM_NCCREATE is
    // kept.
    wanted.title = window->title;
    // The window stores its outer position while the backend is given the client origin: with x at
    // 100 and a left frame of 1 it gets 101.
    wanted.x = x + window->frame.left;
    wanted.y = y + window->frame.top;
    // At least one pixel each way, even when the frame uses up the requested size.
    wanted.clientWidth = std::max(1, window->clientWidth());
    wanted.clientHeight = std::max(1, window->clientHeight());
    wanted.framed = (style & WS_CAPTION) == WS_CAPTION;
    wanted.topmost = (exStyle & WS_EX_TOPMOST) != 0;
    wanted.visible = (style & WS_VISIBLE) != 0;
    if (!backend().createWindow(handle, wanted))
        return fail();
    // Tells fail(), DestroyWindow and resetAll that there is a native window to close.
    window->native = true;
    window->visible = wanted.visible;

    // Only -1 refuses here; 0 means success, unlike WM_NCCREATE. A window that is still live gets
    // its destroy messages, so the procedure can release what it set up.
    if (host::deliver(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        if (host::live(handle)) {
            host::deliver(handle, WM_DESTROY, 0, 0);
            host::deliver(handle, WM_NCDESTROY, 0, 0);
        }
        return fail();
    }
    // The procedure may have destroyed the window and still answered success, in which case the
    // caller gets null.
    return host::live(handle) ? handle : nullptr;
}

BOOL DestroyWindow(HWND handle)
{
    Window* window = host::live(handle);
    if (!window)
        return FALSE;
    // Both messages go out before anything is removed, so the procedure can still use the handle
    // while it cleans up.
    host::deliver(handle, WM_DESTROY, 0, 0);
    host::deliver(handle, WM_NCDESTROY, 0, 0);
    // The procedure may have destroyed it while it was told.
    window = host::find(handle);
    if (!window)
        return TRUE;
    // False when the window is destroyed during WM_NCCREATE, before its native window exists.
    if (window->native)
        backend().destroyWindow(handle);
    host::dropWindow(handle);
    return TRUE;
}

BOOL IsWindow(HWND handle) { return host::live(handle) ? TRUE : FALSE; }

// Answers the earlier visibility, not success: FALSE also comes back when a hidden window is
// shown. Every command but SW_HIDE shows, and asking for the present state sends no message.
BOOL ShowWindow(HWND handle, int showCommand)
{
    Window* window = host::live(handle);
    if (!window)
        return FALSE;
    BOOL wasVisible = window->visible ? TRUE : FALSE;
    bool show = showCommand != SW_HIDE;
    if (show != window->visible) {
        // The state and style change before WM_SHOWWINDOW, so the procedure sees the new values.
        // The window pointer is not used after that message, which may destroy it.
        window->visible = show;
        if (show)
            window->style |= WS_VISIBLE;
        else
            window->style &= ~WS_VISIBLE;
        backend().showWindow(handle, show);
        host::deliver(handle, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
    }
    return wasVisible;
}

// WM_PAINT goes straight to the procedure, past the queue, whether or not anything has changed.
BOOL UpdateWindow(HWND handle)
{
    if (!host::live(handle))
        return FALSE;
    host::deliver(handle, WM_PAINT, 0, 0);
    return TRUE;
}

// The TRUE for WM_NCCREATE is what lets creation go on. WM_CLOSE destroys the window but does not
// end the message loop; the program does that with PostQuitMessage.
LRESULT DefWindowProcA(HWND handle, UINT message, WPARAM, LPARAM)
{
    switch (message) {
    case WM_NCCREATE:
        return TRUE;
    case WM_CLOSE:
        DestroyWindow(handle);
        return 0;
    default:
        return 0;
    }
}

LRESULT SendMessageA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!host::live(handle))
        return 0;
    return host::deliver(handle, message, wParam, lParam);
}

BOOL SetWindowTextA(HWND handle, LPCSTR text)
{
    Window* window = host::live(handle);
    if (!window)
        return FALSE;
    window->title = text ? text : "";
    backend().setWindowTitle(handle, window->title);
    return TRUE;
}

int GetWindowTextA(HWND handle, LPSTR text, int size)
{
    Window* window = host::live(handle);
    if (!window || !text || size <= 0)
        return 0;
    // Leaves room for the terminator: with size 5 the title "Window" gives "Wind" and the answer
    // 4, and with size 1 an empty string and 0.
    int n = std::min<int>(size - 1, static_cast<int>(window->title.size()));
    std::memcpy(text, window->title.data(), n);
    text[n] = 0;
    return n;
}

BOOL GetClientRect(HWND handle, RECT* rect)
{
    Window* window = host::live(handle);
    if (!window || !rect)
        return FALSE;
    *rect = RECT{0, 0, window->clientWidth(), window->clientHeight()};
    return TRUE;
}

BOOL GetWindowRect(HWND handle, RECT* rect)
{
    Window* window = host::live(handle);
    if (!window || !rect)
        return FALSE;
    *rect = RECT{window->x, window->y, window->x + window->width, window->y + window->height};
    return TRUE;
}

BOOL ClientToScreen(HWND handle, POINT* point)
{
    Window* window = host::live(handle);
    if (!window || !point)
        return FALSE;
    // Adds the outer position and the frame: in a window at x 100 with a left frame of 1, client x
    // 5 becomes 106.
    point->x += window->x + window->frame.left;
    point->y += window->y + window->frame.top;
    return TRUE;
}

BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL, DWORD)
{
    if (!rect)
        return FALSE;
    // Uses the same frameFor() as CreateWindowExA, so a window of the resulting size has the
    // wanted client area. A one-pixel frame turns 0, 0, 640, 480 into -1, -1, 641, 481.
    RECT frame = host::frameFor(style);
    rect->left -= frame.left;
    rect->top -= frame.top;
    rect->right += frame.right;
    rect->bottom += frame.bottom;
    return TRUE;
}

BOOL SetWindowPos(HWND handle, HWND, int x, int y, int width, int height, UINT)
{
    Window* window = host::live(handle);
    if (!window)
        return FALSE;
    window->x = x, window->y = y, window->width = width, window->height = height;
    backend().moveWindow(
        handle, x + window->frame.left, y + window->frame.top, window->clientWidth(), window->clientHeight());
    return TRUE;
}

// Picks the oldest visible window, by handle order, rather than the one last activated.
HWND GetForegroundWindow()
{
    for (HWND handle : host::allWindows())
        if (Window* window = host::live(handle); window && window->visible)
            return handle;
    return nullptr;
}

HWND GetActiveWindow() { return GetForegroundWindow(); }

BOOL PostMessageA(HWND handle, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A null handle is allowed. Such a message is taken only by a call that names no window, and
    // DispatchMessageA delivers it to none.
    if (handle && !host::find(handle))
        return FALSE;
    host::post(handle, message, wParam, lParam);
    return TRUE;
}

BOOL PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeMessage)
{
    if (!msg)
        return FALSE;
    // Pumping first lets events that are already waiting in the backend be found by this same
    // call.
    backend().pumpEvents();
    return host::takeMessage(msg, window, filterMin, filterMax, (removeMessage & PM_REMOVE) != 0) ? TRUE
                                                                                                  : FALSE;
}

// FALSE means quit, with `msg` filled in. The -1 for a null `msg` is not zero, so a loop that
// tests only for zero would carry on.
BOOL GetMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax)
{
    if (!msg)
        return -1;
    for (;;) {
        if (PeekMessageA(msg, window, filterMin, filterMax, PM_REMOVE))
            return msg->message == WM_QUIT ? FALSE : TRUE;
        // Nothing queued: wait a little for a post from another thread, then pump again.
        std::unique_lock<std::mutex> guard(sync::lock());
        // The limit makes the loop return to pumpEvents() even when no post wakes it. The guard
        // ends with each turn, which the next PeekMessageA needs because takeMessage() locks the
        // same mutex.
        sync::changed().wait_for(guard, std::chrono::milliseconds(5));
    }
}

BOOL TranslateMessage(const MSG* msg)
{
    // Character messages come from the backend's text input, so there is nothing to add here.
    return msg && (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) ? TRUE : FALSE;
}

LRESULT DispatchMessageA(const MSG* msg)
{
    // Checked again because the window may have been destroyed after its message was taken from
    // the queue.
    if (!msg || !msg->hwnd || !host::live(msg->hwnd))
        return 0;
    return host::deliver(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

// A second call before the quit is taken only replaces the exit code, so the loop sees one quit
// with the latest code.
void PostQuitMessage(int exitCode)
{
    std::lock_guard<std::mutex> guard(sync::lock());
    host::quitPosted = true;
    host::quitCode = exitCode;
    sync::changed().notify_all();
}

HCURSOR LoadCursorA(HINSTANCE, LPCSTR name)
{
    // Stock cursors are identified by their resource number; the handle only has to be stable.
    return reinterpret_cast<HCURSOR>(const_cast<char*>(name));
}

HICON LoadIconA(HINSTANCE, LPCSTR name) { return reinterpret_cast<HICON>(const_cast<char*>(name)); }

// A count, not a switch: two hides take it from 0 to -2, and two shows are then needed before the
// cursor is visible again at 0.
int ShowCursor(BOOL show)
{
    host::cursorShow += show ? 1 : -1;
    backend().setCursorVisible(host::cursorShow >= 0);
    return host::cursorShow;
}

namespace {
POINT cursorPosition{0, 0};
}

BOOL SetCursorPos(int x, int y)
{
    cursorPosition = POINT{x, y};
    return TRUE;
}

BOOL GetCursorPos(POINT* point)
{
    if (!point)
        return FALSE;
    *point = cursorPosition;
    return TRUE;
}

int GetSystemMetrics(int index)
{
    // Asked anew on each call, so no desktop size is kept here.
    Desktop desktop = backend().desktop();
    switch (index) {
    case SM_CXSCREEN:
        return desktop.width;
    case SM_CYSCREEN:
        return desktop.height;
    default:
        return 0;
    }
}
