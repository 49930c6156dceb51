// A private X server (Xvfb) for one test or suite, on a display number the server picks itself
// (-displayfd), so parallel test binaries never collide; programs started against it; and every
// wait bounded.
#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace testsupport {

class XServer {
public:
    // Starts Xvfb with one screen of `screen` (width x height x depth); running() tells whether it
    // accepted clients within `limit`.
    explicit XServer(const std::string& screen = "1024x768x16",
        std::chrono::milliseconds limit = std::chrono::seconds(15));
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool running() const { return child > 0; }
    // Ends the server at once (SIGKILL), as a crash or a lost machine would.
    void kill();
    const std::string& display() const { return displayName; }  // ":N", or empty
    const std::string& failure() const { return failureText; }

private:
    pid_t child = -1;
    std::string displayName;
    std::string failureText;
};

// A program (argv[0] found on PATH) with extra environment entries ("NAME=value"), its output
// into `outputPath` (inherited when empty); ended when this goes out of scope if still running.
class Program {
public:
    explicit Program(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {},
        const std::string& outputPath = "");
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool started() const { return child > 0; }
    // Waits at most `limit` for the program to end; true with its exit status (128 + the signal
    // when a signal ended it) when it did.
    bool waitForExit(std::chrono::milliseconds limit, int* status = nullptr);

private:
    pid_t child = -1;
};

// Polls `condition` every 20 ms for at most `limit`; true as soon as it holds.
template <typename Condition> bool waitUntil(std::chrono::milliseconds limit, Condition condition)
{
    auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace testsupport
