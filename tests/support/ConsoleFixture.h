// The console and screen tests' fixture: a fresh virtual machine (16-bit desktop of 1600 x 1200,
// instant sleeps), the log at level 4, window procedures that accept or refuse, and helpers to
// pump messages and read the log. The console and the "Torvik" class go at the end of each test.
#pragma once

#include "console/ConsoleImpl.h"
#include "platform/testing.h"
#include "torvik/Console.h"
#include "torvik/Report.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <vector>

namespace consoletest {

inline LRESULT acceptingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

// Refuses window creation while `refusing` is set.
inline bool refusing = false;
inline LRESULT refusingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE && refusing)
        return FALSE;
    return DefWindowProcA(window, message, wParam, lParam);
}

inline void* procAddress(WNDPROC proc) { return reinterpret_cast<void*>(proc); }

class ConsoleFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::testing::useVirtualMachine();
        platform::testing::recordMessages(true);
        platform::testing::resetDisplay();
        platform::testing::clearFaults();
        platform::testing::setDesktop(1600, 1200, 16);
        platform::testing::setRealTimeSleep(false);
        setDebugLevel(4);
        setWindowTitle("");
        refusing = false;
    }

    void TearDown() override
    {
        if (getConsole())
            DestroyConsole(getConsole());
        pump();
        // The class keeps its first window procedure; each test starts with none.
        UnregisterClassA("Torvik", nullptr);
        platform::testing::clearFaults();
        platform::testing::resetDisplay();
        setDebugLevel(0);
    }

    Console* open(
        int width = 640, int height = 480, int fullScreen = 0, int flags = 0, WNDPROC proc = acceptingProc)
    {
        return newConsole(nullptr, SW_SHOW, width, height, fullScreen, procAddress(proc), flags);
    }

    // Delivers every queued message to the window procedures.
    static void pump()
    {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
    }

public:
    static std::vector<std::string> logLinesOf(const char* path)
    {
        std::vector<std::string> lines;
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

protected:
    static std::vector<std::string> logLines()
    {
        std::vector<std::string> lines;
        std::ifstream in("torvik.log");
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    static bool logged(const std::string& line)
    {
        auto lines = logLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    // Where `line` first stands in the log, or -1.
    static int logIndex(const std::string& line)
    {
        auto lines = logLines();
        auto at = std::find(lines.begin(), lines.end(), line);
        return at == lines.end() ? -1 : static_cast<int>(at - lines.begin());
    }

    // Every line of `expected` stands in the log, each after the one before it.
    static void expectLoggedInOrder(std::initializer_list<const char*> expected)
    {
        int previous = -1;
        for (const char* line : expected) {
            int at = logIndex(line);
            EXPECT_GT(at, previous) << line;
            previous = at;
        }
    }

    static std::vector<UINT> messagesOf(HWND window)
    {
        std::vector<UINT> ids;
        for (auto& record : platform::testing::window(window).messages)
            ids.push_back(record.message);
        return ids;
    }
};

}  // namespace consoletest
