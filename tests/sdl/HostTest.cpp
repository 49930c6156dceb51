// The host layer on the real sdl backend, headless (SDL_VIDEODRIVER=offscreen).
#include "platform/host.h"
#include "backend/sdl/SdlHost.h"
#include "platform/testing.h"

#include <SDL.h>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// Pushes an Escape key press on SDL's queue and follows it through the host's message pump to a
// WM_KEYDOWN message. The window is created first, because the event must carry its SDL id.
// PeekMessageA then takes the messages out and DispatchMessageA passes them to the window
// procedure.
UINT lastMessage = 0;

LRESULT record(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    lastMessage = message;
    return DefWindowProcA(window, message, wParam, lParam);
}

}  // namespace

TEST(SdlHost, RealWindowReceivesPumpedEvents)
{
    ASSERT_STREQ(platform::backendName(), "sdl");
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = WNDCLASSEXA_SIZE;
    windowClass.lpfnWndProc = record;
    windowClass.lpszClassName = "SdlHost";
    RegisterClassExA(&windowClass);
    HWND window = CreateWindowExA(0, "SdlHost", "sdl window", WS_POPUP | WS_VISIBLE, 0, 0, 320, 200, nullptr,
        nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_GT(GetSystemMetrics(SM_CXSCREEN), 0);

    // A key pressed on the real event queue arrives as WM_KEYDOWN for Escape (scan code 1).
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    ASSERT_NE(platform::sdl::windowOf(window), nullptr);
    event.key.windowID = SDL_GetWindowID(platform::sdl::windowOf(window));
    event.key.keysym.scancode = SDL_SCANCODE_ESCAPE;
    event.key.keysym.sym = SDLK_ESCAPE;
    event.key.state = SDL_PRESSED;
    ASSERT_EQ(SDL_PushEvent(&event), 1);

    MSG msg;
    bool sawKey = false;
    // At most 100 rounds with a 1 ms pause: an event that never arrives fails the check after the
    // loop instead of hanging the test.
    for (int i = 0; i < 100 && !sawKey; ++i) {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_KEYDOWN) {
                sawKey = true;
                EXPECT_EQ(msg.wParam, 0x1Bu);
                // Bits 16 to 23 of lParam hold the scan code, so the shift and mask leave 1 for
                // Escape.
                EXPECT_EQ((msg.lParam >> 16) & 0xFF, 0x01);
            }
            DispatchMessageA(&msg);
        }
        SDL_Delay(1);
    }
    EXPECT_TRUE(sawKey);
    EXPECT_TRUE(DestroyWindow(window));
}
