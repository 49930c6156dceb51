// Xvfb and programs by fork and exec (XServer.h): the display number read from a pipe with a
// deadline, every wait bounded, every child ended.
#include "XServer.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

namespace {

// The list points into `strings`, which must outlive it unchanged; the closing null is the end
// mark execvp looks for.
std::vector<char*> pointers(std::vector<std::string>& strings)
{
    std::vector<char*> list;
    for (std::string& s : strings)
        list.push_back(s.data());
    list.push_back(nullptr);
    return list;
}

// Asks the child to end, and makes it after three seconds.
void endChild(pid_t pid)
{
    // -1 means no child here, but to kill() it would mean every process we may signal.
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    // With WNOHANG waitpid answers 0 while the child runs and its pid once it has ended, which
    // also reaps it.
    bool gone = waitUntil(std::chrono::seconds(3), [pid] { return waitpid(pid, nullptr, WNOHANG) == pid; });
    if (!gone) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
}

}  // namespace

XServer::XServer(const std::string& screen, std::chrono::milliseconds limit)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        failureText = "no pipe";
        return;
    }
    pid_t pid = fork();
    if (pid == 0) {
        close(pipeFds[0]);
        int devNull = open("/dev/null", O_RDWR);
        dup2(devNull, STDIN_FILENO);
        dup2(devNull, STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
        // The pipe's write end stays open across exec, and Xvfb is told its descriptor number, so
        // the display number arrives there although the standard streams go to /dev/null.
        std::vector<std::string> args{"Xvfb", "-displayfd", std::to_string(pipeFds[1]), "-screen", "0",
            screen, "-nolisten", "tcp", "-noreset"};
        execvp("Xvfb", pointers(args).data());
        // Reached only when exec failed; _exit skips the exit handlers and stdio buffers copied
        // from the test process.
        _exit(127);
    }
    // Were this end left open, a server that dies early would never show as end of file, and the
    // loop below would wait out the whole limit.
    close(pipeFds[1]);
    if (pid < 0) {
        close(pipeFds[0]);
        failureText = "fork failed";
        return;
    }
    child = pid;

    // Xvfb writes its display number and a newline once it accepts clients.
    std::string number;
    // One deadline covers the whole number, each poll getting only the time left. Reading "99" and
    // a newline gives the display ":99".
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (number.empty() || number.back() != '\n') {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd ready{pipeFds[0], POLLIN, 0};
        char c;
        if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0
            || read(pipeFds[0], &c, 1) != 1)
            break;
        number += c;
    }
    close(pipeFds[0]);
    if (number.empty() || number.back() != '\n') {
        failureText = "Xvfb did not start";
        endChild(child);
        child = -1;
        return;
    }
    number.pop_back();
    displayName = ":" + number;
}

XServer::~XServer() { endChild(child); }

void XServer::kill()
{
    if (child <= 0)
        return;
    ::kill(child, SIGKILL);
    // Reaps the server, and clearing child then keeps the destructor from signalling a pid that
    // may have been reused.
    waitpid(child, nullptr, 0);
    child = -1;
}

Program::Program(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
    const std::string& outputPath)
{
    if (argv.empty())
        return;
    pid_t pid = fork();
    if (pid == 0) {
        if (!outputPath.empty()) {
            int out = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out >= 0) {
                dup2(out, STDOUT_FILENO);
                dup2(out, STDERR_FILENO);
            }
        }
        for (const std::string& entry : environment)
            putenv(const_cast<char*>(entry.c_str()));
        std::vector<std::string> args = argv;
        execvp(args[0].c_str(), pointers(args).data());
        _exit(127);
    }
    // started() tells only that fork worked; a program that could not be executed shows up as exit
    // status 127.
    child = pid;
}

Program::~Program() { endChild(child); }

// After a timeout the program keeps running and can be waited for again; after a success child is
// -1, so a further call returns false.
bool Program::waitForExit(std::chrono::milliseconds limit, int* status)
{
    if (child <= 0)
        return false;
    int raw = 0;
    bool ended = waitUntil(limit, [&] { return waitpid(child, &raw, WNOHANG) == child; });
    if (!ended)
        return false;
    child = -1;
    // A program ended by SIGKILL, signal 9, gives 137.
    if (status)
        *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    return true;
}

}  // namespace testsupport
