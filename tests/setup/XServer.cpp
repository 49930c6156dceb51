// Xvfb and child programs by fork and exec, every wait bounded, every child ended.
#include "XServer.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace setuptest {

namespace {

// Starts Xvfb and test programs as child processes and makes sure each is ended and reaped.
// XServer learns its display number through a pipe that the server inherits, and Program puts that
// display into its child's environment before exec. Both keep the child in pid_, where a value of
// 0 or below means there is none, and both destructors come here. The guard matters because kill
// with 0 or -1 would signal whole groups of processes. SIGTERM gets three seconds before SIGKILL.
void endChild(pid_t pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    bool gone = waitUntil(std::chrono::seconds(3), [pid] { return waitpid(pid, nullptr, WNOHANG) == pid; });
    if (!gone) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

}  // namespace

XServer::XServer()
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        failure_ = "no pipe";
        return;
    }
    pid_t pid = fork();
    if (pid == 0) {
        close(pipeFds[0]);
        int devNull = open("/dev/null", O_RDWR);
        dup2(devNull, STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
        std::string fd = std::to_string(pipeFds[1]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x16", "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    // With the parent's copy of the write end closed, a server that dies early gives end of file
    // at once instead of using up the whole wait.
    close(pipeFds[1]);
    if (pid < 0) {
        close(pipeFds[0]);
        failure_ = "fork failed";
        return;
    }
    pid_ = pid;

    // Xvfb writes its display number and a newline once it accepts clients.
    std::string number;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (number.empty() || number.back() != '\n') {
        // Worked out anew for each byte, so the 15 seconds bound the whole number and not each
        // read.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd ready {pipeFds[0], POLLIN, 0};
        char c;
        if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0
            || read(pipeFds[0], &c, 1) != 1)
            break;
        number += c;
    }
    close(pipeFds[0]);
    // Digits without the newline count as failure, since "9" may be the first half of "99"; a full
    // "99\n" becomes ":99".
    if (number.empty() || number.back() != '\n') {
        failure_ = "Xvfb did not start";
        endChild(pid_);
        // Makes running() false and keeps the destructor from signalling a process that is already
        // reaped.
        pid_ = -1;
        return;
    }
    number.pop_back();
    display_ = ":" + number;
}

XServer::~XServer() { endChild(pid_); }

Program::Program(const std::string& path, const std::string& display)
{
    pid_t pid = fork();
    if (pid == 0) {
        setenv("DISPLAY", display.c_str(), 1);
        // A sanitizer build of the program must not fail its exit over the libraries' leaks.
        setenv("LSAN_OPTIONS", "suppressions=" QUAVEROSETUP_LSAN_SUPPRESSIONS, 0);
        execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
        // Reached only if exec fails; waitForExit then reports status 127.
        _exit(127);
    }
    pid_ = pid;
}

Program::~Program() { endChild(pid_); }

bool Program::waitForExit(std::chrono::milliseconds limit, int* status)
{
    if (pid_ <= 0)
        return false;
    int raw = 0;
    bool ended = waitUntil(limit, [&] { return waitpid(pid_, &raw, WNOHANG) == pid_; });
    if (!ended)
        return false;
    // The child is reaped and its number may be reused, so the destructor must not signal it.
    pid_ = -1;
    // Death by a signal is kept apart from a normal exit in the shell's way: SIGTERM, 15, gives
    // 143.
    if (status)
        *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return true;
}

}  // namespace setuptest
