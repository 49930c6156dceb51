// A private X server (Xvfb) for the dialog tests, on a display number the server picks itself
// so parallel test binaries never collide, and programs started on it with bounded waits.
#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>
#include <thread>

namespace setuptest {

class XServer {
public:
    // Starts Xvfb with a 1024 x 768 16-bit screen; running() tells whether that worked.
    XServer();
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool running() const { return pid_ > 0; }
    const std::string& display() const { return display_; }  // ":N"
    const std::string& failure() const { return failure_; }

private:
    pid_t pid_ = -1;
    std::string display_;
    std::string failure_;
};

// A program started with DISPLAY set; killed when this goes out of scope if still running.
class Program {
public:
    Program(const std::string& path, const std::string& display);
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool started() const { return pid_ > 0; }
    // Waits at most `limit` for the program to end; true with its exit status when it did.
    bool waitForExit(std::chrono::milliseconds limit, int* status = nullptr);

private:
    pid_t pid_ = -1;
};

// Polls `condition` every 20 ms for at most `limit`; true as soon as it holds.
template <typename Condition>
bool waitUntil(std::chrono::milliseconds limit, Condition condition)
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

}  // namespace setuptest
