// A private X server for one test: Xvfb started with -displayfd (so parallel tests never share a
// display number), and child programs run against it with bounded waits.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace demotest {

class XServer {
public:
    // Starts Xvfb with one screen of `screen` (e.g. "1024x768x16"); display() is empty when it
    // did not come up within `timeoutMs`.
    XServer(const std::string& screen, int timeoutMs);
    ~XServer();

    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // ":N", or empty.
    const std::string& display() const { return display_; }

    // Ends the server at once (SIGKILL), as a crash or a lost machine would.
    void kill();

private:
    pid_t pid_ = -1;
    std::string display_;
};

// A child program with extra environment entries ("NAME=value"), its output into `outputPath`.
class Child {
public:
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
        const std::string& outputPath);
    ~Child();

    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return pid_ > 0; }
    // Waits at most `timeoutMs` for the child to end; its exit status, or -1 (then it is killed).
    int wait(int timeoutMs);

private:
    pid_t pid_ = -1;
};

}  // namespace demotest
