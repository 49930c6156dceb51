// The manual clock of the virtual machine, sleeping, threads and events.
#include "platform/host.h"
#include "platform/testing.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

using Steady = std::chrono::steady_clock;

TEST(Clock, AdvanceDrivesTickCount)
{
    DWORD start = GetTickCount();
    platform::testing::advance(20);
    // Subtracting unsigned tick counts gives the right span even if the counter wraps in between.
    EXPECT_EQ(GetTickCount() - start, 20u);
    platform::testing::advance(0);
    EXPECT_EQ(GetTickCount() - start, 20u);
}

TEST(Clock, SleepMovesTheClockOn)
{
    // With real-time sleeping off, Sleep moves the manual clock by its argument, so the difference
    // is exactly 150.
    platform::testing::setRealTimeSleep(false);
    DWORD start = GetTickCount();
    Sleep(150);
    EXPECT_EQ(GetTickCount() - start, 150u);
}

TEST(Clock, TimedWaitEndsWhenTheClockReachesItsDeadline)
{
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    // The start value is no wait result, so WAIT_TIMEOUT can only have come from the waiter.
    std::atomic<DWORD> answer{0xDEAD};
    auto begun = Steady::now();
    std::thread waiter([&] { answer = WaitForSingleObject(event, 60000); });
    // Let the waiter start, then move the clock past its deadline.
    while (platform::testing::now() == 0 && Steady::now() - begun < std::chrono::milliseconds(50))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    platform::testing::advance(60000);
    waiter.join();
    EXPECT_EQ(answer.load(), WAIT_TIMEOUT);
    // The bound is half the 60 second timeout: a wait that followed real time would fail here.
    EXPECT_LT(Steady::now() - begun, std::chrono::seconds(30));
    CloseHandle(event);
}

TEST(Clock, AutoResetEventWakesOneWaitAndResets)
{
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    // The setter may run before or after the wait begins. Either order works, because an
    // auto-reset event stays signalled until one wait takes it.
    std::thread setter([&] { SetEvent(event); });
    EXPECT_EQ(WaitForSingleObject(event, INFINITE), WAIT_OBJECT_0);
    setter.join();
    platform::testing::setRealTimeSleep(false);
    // The first wait used up the signal, so this one can only time out.
    EXPECT_EQ(WaitForSingleObject(event, 10), WAIT_TIMEOUT);
    CloseHandle(event);
}

TEST(Clock, ThreadEndIsAwaitedWithItsExitCode)
{
    std::atomic<bool> release{false};
    HANDLE thread = CreateThread(
        nullptr, 0,
        [](LPVOID parameter) -> DWORD {
            auto* flag = static_cast<std::atomic<bool>*>(parameter);
            // The thread cannot end before release is set, which makes the STILL_ACTIVE check
            // below independent of scheduling.
            while (!flag->load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return 42;
        },
        &release, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    EXPECT_TRUE(SetThreadPriority(thread, THREAD_PRIORITY_ABOVE_NORMAL));
    DWORD code = 0;
    GetExitCodeThread(thread, &code);
    EXPECT_EQ(code, STILL_ACTIVE);
    release = true;
    // Waiting for the end comes before reading the exit code, and also keeps release alive for as
    // long as the thread uses it.
    EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
    GetExitCodeThread(thread, &code);
    EXPECT_EQ(code, 42u);
    CloseHandle(thread);
}

TEST(DebugOutput, LinesReachTheSinkOnlyWhileRecorded)
{
    OutputDebugStringA("unrecorded\n");
    EXPECT_TRUE(platform::testing::debugOutput().empty());
    platform::testing::recordDebugOutput(true);
    OutputDebugStringA("first\n");
    OutputDebugStringA("second\n");
    auto lines = platform::testing::debugOutput();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "second\n");
    // Turning recording off also empties the record, so these lines do not carry over into a later
    // test.
    platform::testing::recordDebugOutput(false);
    EXPECT_TRUE(platform::testing::debugOutput().empty());
}

TEST(Version, NtFamilyFivePointOne)
{
    OSVERSIONINFOA info{};
    // The caller states the structure's size before the call; GetVersionExA uses it to tell which
    // form of the structure it was given.
    info.dwOSVersionInfoSize = sizeof info;
    ASSERT_TRUE(GetVersionExA(&info));
    EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_NT);
    EXPECT_EQ(info.dwMajorVersion, 5u);
    EXPECT_EQ(info.dwMinorVersion, 1u);
}
