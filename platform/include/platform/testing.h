// The virtual machine's test API: set the machine up before a console is made and drive it
// afterwards. Test binaries only; never installed. Each service family has its own part under
// platform/testing/.
#pragma once

#include "platform/host.h"
#include "platform/machine.h"
#include "platform/testing/Audio.h"
#include "platform/testing/Display.h"
#include "platform/testing/Input.h"
#include "platform/testing/System.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform::testing {

// Uses the virtual backend from now on (also chosen by TORVIK_PLATFORM=virtual).
void useVirtualMachine();

// ---- The desktop and the clock ---------------------------------------------------------------
void setDesktop(int width, int height, int bitsPerPixel);
// The manual clock: GetTickCount answers it; sleeps and timed waits end when it reaches
// their deadline (a sleep or a wait that nobody advances past ends after its real duration,
// and moves the clock on to its deadline).
void advance(uint32_t milliseconds);
uint32_t now();
// When false, Sleep on the virtual machine returns at once (after moving the clock on).
void setRealTimeSleep(bool enabled);

// ---- Faults ----------------------------------------------------------------------------------
// The next `times` calls of `operation` answer `result` instead of doing their work.
void failNext(const std::string& operation, HRESULT result, int times = 1);
void clearFaults();

// ---- Windows and messages --------------------------------------------------------------------
// Records every message a window procedure receives from now on (on), or stops and forgets the
// records (off). Off until a test asks; a destroyed window's records stay while it is on.
void recordMessages(bool on);

using MessageRecord = platform::MessageRecord;
struct WindowInfo {
    std::string className;
    std::string title;
    DWORD style = 0;
    DWORD exStyle = 0;
    int x = 0, y = 0, width = 0, height = 0;  // outer rectangle
    int clientWidth = 0, clientHeight = 0;
    bool visible = false;
    bool alive = false;  // false: destroyed, and only the messages are known
    std::vector<MessageRecord> messages;  // what its window procedure received while recording
};
// The live windows and those destroyed while recording, oldest first.
std::vector<HWND> windows();
WindowInfo window(HWND handle);
int cursorShowCount();

// Queues machine events for a window; they become messages at the next PeekMessageA/GetMessageA.
void closeWindow(HWND handle);  // the user closes it: WM_CLOSE
void setFocus(HWND handle, bool active);  // WM_ACTIVATEAPP / WM_ACTIVATE

// ---- Debugger output -------------------------------------------------------------------------
// Keeps the lines OutputDebugStringA writes from now on (on), or stops and forgets them (off).
// Off until a test asks.
void recordDebugOutput(bool on);
std::vector<std::string> debugOutput();
void clearDebugOutput();

}  // namespace platform::testing
