// Window classes, windows and the message queue on the virtual machine.
#include "platform/host.h"
#include "platform/testing.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

// Hands every message to DefWindowProcA, whose answers let creation go through. Tests use it where
// the procedure itself must not influence the outcome.
LRESULT acceptAll(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

// Answers one message with a fixed value and never passes that message on; the rest get the
// default handling. Both values are template arguments because a WNDPROC is a plain function
// pointer with no room for state, so refuse<WM_CREATE, -1> and refuse<WM_NCCREATE, FALSE> are two
// separate functions.
template <UINT Refused, LRESULT Answer>
LRESULT refuse(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == Refused)
        return Answer;
    return DefWindowProcA(window, message, wParam, lParam);
}

// The result of RegisterClassExA is dropped, so a name registered a second time passes without
// complaint here. Tests notice a failed registration only through makeWindow returning null.
void registerClass(const char* name, WNDPROC proc)
{
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = WNDCLASSEXA_SIZE;
    windowClass.lpfnWndProc = proc;
    windowClass.lpszClassName = name;
    RegisterClassExA(&windowClass);
}

// Returns null when creation fails, so refusals can be tested with it too. The fixed position and
// title are what CreationSendsNcCreateThenCreate compares against.
HWND makeWindow(const char* className, DWORD style = WS_POPUP)
{
    return CreateWindowExA(
        0, className, "title", style, 10, 20, 200, 100, nullptr, nullptr, nullptr, nullptr);
}

// Gives the message ids in the order they were received and drops their parameters. With recording
// off the list is empty, so outside the Window fixture a test must call recordMessages(true)
// before it makes the window.
std::vector<UINT> messagesOf(HWND window)
{
    std::vector<UINT> ids;
    for (auto& record : platform::testing::window(window).messages)
        ids.push_back(record.message);
    return ids;
}

// Every test watches the messages its windows receive.
class Window : public ::testing::Test {
protected:
    // Recording has to be on before a window is made, or its creation messages would be missed.
    void SetUp() override { platform::testing::recordMessages(true); }
    void TearDown() override { platform::testing::recordMessages(false); }
};

}  // namespace

TEST_F(Window, CreationSendsNcCreateThenCreate)
{
    registerClass("Accept", acceptAll);
    HWND window = makeWindow("Accept");
    ASSERT_NE(window, nullptr);
    // The whole list is compared, so one further message during creation would fail the test as
    // surely as a wrong order.
    EXPECT_EQ(messagesOf(window), (std::vector<UINT>{WM_NCCREATE, WM_CREATE}));
    auto info = platform::testing::window(window);
    EXPECT_EQ(info.className, "Accept");
    EXPECT_EQ(info.title, "title");
    EXPECT_EQ(info.x, 10);
    EXPECT_EQ(info.y, 20);
    EXPECT_TRUE(info.alive);
}

// The three names fail at different stages: WM_NCCREATE answered with FALSE, WM_CREATE answered
// with -1, and a class that was never registered.
TEST_F(Window, RefusedCreationFails)
{
    registerClass("NoNc", refuse<WM_NCCREATE, FALSE>);
    registerClass("NoCreate", refuse<WM_CREATE, -1>);
    EXPECT_EQ(makeWindow("NoNc"), nullptr);
    EXPECT_EQ(makeWindow("NoCreate"), nullptr);
    EXPECT_EQ(makeWindow("NeverRegistered"), nullptr);
    // The refused window got its destruction messages after WM_CREATE.
    auto all = platform::testing::windows();
    // Two windows, not three: an unknown class fails before there is a window to record. The list
    // is in creation order, so all[1] belongs to "NoCreate". The count holds only if no window of
    // another test is still listed.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(messagesOf(all[1]), (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_DESTROY, WM_NCDESTROY}));
    EXPECT_FALSE(IsWindow(all[1]));
}

// Had the second registration replaced the first, WM_CREATE would be answered with -1 and
// makeWindow would return null.
TEST_F(Window, FirstRegistrationOfAClassStays)
{
    registerClass("Twice", acceptAll);
    registerClass("Twice", refuse<WM_CREATE, -1>);
    EXPECT_NE(makeWindow("Twice"), nullptr);
}

TEST_F(Window, FrameSizesAgreeWithAdjustWindowRect)
{
    registerClass("Framed", acceptAll);
    for (DWORD style : {WS_POPUP | WS_VISIBLE | WS_SYSMENU, WS_OVERLAPPEDWINDOW}) {
        // The rectangle ends at 639 and 479, so the window size below adds one. With a frame of l
        // pixels on the left and r on the right, the adjusted width is 639 + r + l, and the window
        // gets 640 + l + r, which leaves 640 for the client area.
        RECT rect{0, 0, 639, 479};
        ASSERT_TRUE(AdjustWindowRectEx(&rect, style, FALSE, 0));
        HWND window = CreateWindowExA(0, "Framed", "", style, 0, 0, rect.right - rect.left + 1,
            rect.bottom - rect.top + 1, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        RECT client;
        ASSERT_TRUE(GetClientRect(window, &client));
        EXPECT_EQ(client.right, 640) << style;
        EXPECT_EQ(client.bottom, 480) << style;
        POINT origin{0, 0};
        // The window stands at 0,0, so the screen position of its client origin is the thickness
        // of the frame, which is how far AdjustWindowRectEx moved left and top below zero.
        ClientToScreen(window, &origin);
        EXPECT_EQ(origin.x, -rect.left);
        EXPECT_EQ(origin.y, -rect.top);
    }
}

// Posting only queues a message. The window procedure sees it, and it is recorded, once
// DispatchMessageA runs, so the last recorded id proves the dispatch and not just the queue.
TEST_F(Window, PostedMessagesArriveInOrderAndDispatch)
{
    registerClass("Queue", acceptAll);
    HWND window = makeWindow("Queue");
    for (UINT i = 0; i < 5; ++i)
        PostMessageA(window, WM_USER + i, i, 0);
    MSG msg;
    for (UINT i = 0; i < 5; ++i) {
        ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(msg.message, WM_USER + i);
        DispatchMessageA(&msg);
    }
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(messagesOf(window).back(), WM_USER + 4);
}

// Follows the usual chain: closing reaches DefWindowProcA, which destroys the window, WM_DESTROY
// posts the quit message, and GetMessageA then returns 0 and ends the loop.
TEST_F(Window, CloseDestroysThroughDefWindowProcAndQuitEndsTheLoop)
{
    // A lambda without captures converts to a WNDPROC.
    registerClass("Closing", [](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message == WM_DESTROY)
            PostQuitMessage(7);
        return DefWindowProcA(window, message, wParam, lParam);
    });
    HWND window = makeWindow("Closing");
    platform::testing::closeWindow(window);
    MSG msg;
    int dispatched = 0;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        DispatchMessageA(&msg);
        // Stops at the tenth dispatch, so messages that keep coming without a WM_QUIT fail the
        // test instead of looping on.
        ASSERT_LT(++dispatched, 10);
    }
    // GetMessageA fills in msg for WM_QUIT as well, so the exit code 7 can be read after the loop.
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 7u);
    EXPECT_FALSE(IsWindow(window));
}

TEST_F(Window, SystemMetricsComeFromTheDesktop)
{
    platform::testing::setDesktop(1600, 1200, 16);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1600);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 1200);
}

// ShowCursor returns the counter after the change. The first value of -1 needs a counter that
// starts at 0, so nothing may have moved it earlier.
TEST_F(Window, CursorCounter)
{
    EXPECT_EQ(ShowCursor(FALSE), -1);
    EXPECT_EQ(ShowCursor(FALSE), -2);
    EXPECT_EQ(ShowCursor(TRUE), -1);
    EXPECT_EQ(platform::testing::cursorShowCount(), -1);
}

// Without a test asking, nothing is recorded and destroyed windows are gone: a long-running
// program keeps only its live windows.
TEST(WindowRegistry, DestroyedWindowsLeaveAndTheirHandlesAreNotReused)
{
    registerClass("Plain", acceptAll);
    // Windows of other tests may still be alive, so the list is compared with this snapshot and
    // not with an empty one.
    const std::vector<HWND> before = platform::testing::windows();
    HWND first = makeWindow("Plain");
    ASSERT_NE(first, nullptr);
    PostMessageA(first, WM_USER, 0, 0);
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    DispatchMessageA(&msg);
    EXPECT_TRUE(platform::testing::window(first).messages.empty());

    ASSERT_TRUE(DestroyWindow(first));
    EXPECT_EQ(platform::testing::windows(), before);
    // From here on the handle is stale, and every call that takes it has to report failure.
    EXPECT_FALSE(IsWindow(first));
    EXPECT_FALSE(DestroyWindow(first));
    RECT rect;
    EXPECT_FALSE(GetWindowRect(first, &rect));
    EXPECT_FALSE(PostMessageA(first, WM_USER, 0, 0)) << "a destroyed window takes no posts";

    HWND second = makeWindow("Plain");
    ASSERT_NE(second, nullptr);
    // The second window is made right after the first is gone, when reuse would be most likely. A
    // reused handle would let an old copy of it act on the wrong window.
    EXPECT_NE(second, first);
    EXPECT_FALSE(IsWindow(first));
    std::vector<HWND> now = before;
    // New windows join at the end of the list, so the order is checked along with the contents.
    now.push_back(second);
    EXPECT_EQ(platform::testing::windows(), now);
}

TEST(WindowRegistry, RecordingStopsAndForgetsWhenTurnedOff)
{
    registerClass("Watched", acceptAll);
    platform::testing::recordMessages(true);
    HWND window = makeWindow("Watched");
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(messagesOf(window), (std::vector<UINT>{WM_NCCREATE, WM_CREATE}));
    platform::testing::recordMessages(false);
    EXPECT_TRUE(messagesOf(window).empty());
    // SendMessageA calls the procedure directly, so no message loop is needed before the list is
    // checked again.
    SendMessageA(window, WM_USER, 0, 0);
    EXPECT_TRUE(messagesOf(window).empty());
}

TEST(WindowRegistry, MessagesQueuedForADestroyedWindowGoWithIt)
{
    registerClass("Plain", acceptAll);
    HWND gone = makeWindow("Plain");
    HWND staying = makeWindow("Plain");
    PostMessageA(gone, WM_USER, 1, 0);
    PostMessageA(staying, WM_USER, 2, 0);
    // The posts for the doomed window lie on both sides of the other one. Dropping messages only
    // from the front of the queue would leave the one with wParam 3 behind.
    PostMessageA(gone, WM_USER, 3, 0);
    ASSERT_TRUE(DestroyWindow(gone));
    MSG msg;
    ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.hwnd, staying);
    EXPECT_EQ(msg.wParam, 2u);
    EXPECT_FALSE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}

// A window procedure that destroys its window while it is being made gets no window back.
TEST(WindowRegistry, WindowDestroyedDuringCreationIsNotReturned)
{
    // After destroying the window the procedure still gives the default answer to WM_CREATE, which
    // agrees to creation. The null result therefore has to come from noticing that the window is
    // gone, not from a refusal.
    registerClass("SelfDestroying", [](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message == WM_CREATE)
            DestroyWindow(window);
        return DefWindowProcA(window, message, wParam, lParam);
    });
    const std::vector<HWND> before = platform::testing::windows();
    EXPECT_EQ(makeWindow("SelfDestroying"), nullptr);
    EXPECT_EQ(platform::testing::windows(), before);
}
