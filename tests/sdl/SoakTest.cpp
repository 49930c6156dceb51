// A long-running program's message loop on the real sdl backend, headless: ten million messages
// through PostMessageA, PeekMessageA and DispatchMessageA, with windows made and destroyed along
// the way, leave the heap as it was after the first few thousand.
#include "platform/host.h"

#include <cstddef>
#include <cstdint>
#include <gtest/gtest.h>
#include <malloc.h>

// The sanitizers keep their own heap, and say how much of it is in use (GCC ships no header
// for their interface, so the one function is declared here).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define SOAK_SANITIZER_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SOAK_SANITIZER_HEAP 1
#endif
#endif
#ifdef SOAK_SANITIZER_HEAP
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

// Bytes the program holds on the heap now.
size_t heapInUse()
{
#ifdef SOAK_SANITIZER_HEAP
    return __sanitizer_get_current_allocated_bytes();
#else
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

uint64_t dispatched = 0;

LRESULT count(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_USER)
        ++dispatched;
    return DefWindowProcA(window, message, wParam, lParam);
}

HWND makeWindow()
{
    return CreateWindowExA(0, "Soak", "soak", WS_POPUP, 0, 0, 64, 64, nullptr, nullptr, nullptr, nullptr);
}

// Posts `messages` in batches (as a busy program's threads would) and dispatches them all.
void runLoop(HWND& window, uint64_t messages)
{
    constexpr uint64_t batch = 250;
    constexpr uint64_t messagesPerWindow = 100000;
    MSG msg;
    for (uint64_t sent = 0; sent < messages; sent += batch) {
        for (uint64_t i = 0; i < batch; ++i)
            PostMessageA(window, WM_USER, static_cast<WPARAM>(i), 0);
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        if ((sent + batch) % messagesPerWindow == 0) {
            DestroyWindow(window);
            window = makeWindow();
            ASSERT_NE(window, nullptr);
        }
    }
}

}  // namespace

TEST(Soak, MessageLoopKeepsItsMemoryFlat)
{
    ASSERT_STREQ(platform::backendName(), "sdl");
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = WNDCLASSEXA_SIZE;
    windowClass.lpfnWndProc = count;
    windowClass.lpszClassName = "Soak";
    ASSERT_NE(RegisterClassExA(&windowClass), 0);
    HWND window = makeWindow();
    ASSERT_NE(window, nullptr);

    // The first windows and messages settle SDL's and the queue's own allocations.
    runLoop(window, 200000);
    size_t settled = heapInUse();
    runLoop(window, 9800000);
    size_t after = heapInUse();
    EXPECT_EQ(dispatched, 10000000u);

    // One recorded message is 24 bytes and a window record about 200: unbounded records would
    // show here as hundreds of megabytes.
    constexpr size_t bound = 256 * 1024;
    EXPECT_LT(after, settled + bound) << "grew by " << (after - settled) << " bytes";
    DestroyWindow(window);
}
