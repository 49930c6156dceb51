// The host layer's window classes, windows and message queue, shared by the Win32-style
// functions, the backends (which post the messages their events become) and the test API.
#pragma once

#include "platform/host.h"
#include "platform/machine.h"

#include <string>
#include <vector>

namespace platform::host {

struct Window {
    std::string className;
    WNDPROC proc = nullptr;
    HINSTANCE instance = nullptr;
    std::string title;
    DWORD style = 0;
    DWORD exStyle = 0;
    int x = 0, y = 0, width = 0, height = 0;  // outer rectangle on the desktop
    RECT frame{};  // frame thickness around the client area
    bool visible = false;
    bool alive = false;
    bool native = false;  // the backend made its window

    int clientWidth() const { return width - frame.left - frame.right; }
    int clientHeight() const { return height - frame.top - frame.bottom; }
};

// The window behind a handle, or null once it is destroyed (handles are never reused).
Window* find(HWND handle);
// The live window behind a handle, or null.
Window* live(HWND handle);
// The windows that exist, oldest first.
std::vector<HWND> allWindows();

// Calls the window procedure (recording the message while recording is on).
LRESULT deliver(HWND handle, UINT message, WPARAM wParam, LPARAM lParam);

// Appends a message to the queue (any thread).
void post(HWND handle, UINT message, WPARAM wParam, LPARAM lParam);

// Posts what a window gaining (WM_ACTIVATEAPP, then WM_ACTIVATE) or losing the focus
// (WM_ACTIVATE, then WM_ACTIVATEAPP) receives.
void postFocus(HWND handle, bool active);

// Recording of delivered messages, for the test API only: off unless it asks, and forgotten when
// turned off, so a long-running program never grows with its messages. While on, the records of
// destroyed windows stay.
void recordMessages(bool on);
std::vector<MessageRecord> recordedMessages(HWND handle);
// Every window that received a message while recording, oldest first.
std::vector<HWND> recordedWindows();

// The frame a style gives: caption and border for WS_CAPTION, a thin border for WS_BORDER.
RECT frameFor(DWORD style);

// The cursor's show counter (ShowCursor), shown while it is at least 0.
int cursorCount();

// Forgets every window, message and record (the test API's fresh machine).
void resetAll();

}  // namespace platform::host
