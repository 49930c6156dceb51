// The virtual backend: a scripted machine for tests, with a desktop of a given size and depth,
// a manual clock and a queue of machine events (window closes, focus changes, input) that become
// window messages when the caller's loop pumps them. No display, no sound card.
#pragma once

#include "backend/Backend.h"

#include <functional>
#include <memory>

namespace platform::virtualmachine {

std::unique_ptr<Backend> createBackend();

// The desktop the machine reports (TORVIK_VIRTUAL_DESKTOP=WIDTHxHEIGHTxBPP, default 1024x768x16).
Desktop& desktop();

// Queues a machine event; it runs on the caller's thread at the next pump (PeekMessageA,
// GetMessageA), where it usually posts messages.
void queueEvent(std::function<void()> event);

// The user closes the window (WM_CLOSE), or it gains or loses the focus, at the next pump.
void closeWindow(HWND window);
void setFocus(HWND window, bool active);

// Forgets queued events and restores the default desktop.
void reset();

}  // namespace platform::virtualmachine
