// Xvfb and child processes for the demo test: fork and exec, a pipe for -displayfd read with a
// deadline, and waits that poll with a bound.
#include "XServer.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace demotest {

namespace {

// Starts Xvfb or another program with fork and exec and keeps its process id in pid_ until it has
// been reaped. The server reports its display number through a pipe, which the constructor reads
// against a deadline. In the parent, pid_ is positive only while a child still has to be waited
// for; kill() and wait() set it to -1 afterwards, so that the destructor's stop() does nothing.
// pointers() borrows the strings' storage for execvp, so the vector must outlive the array.
std::vector<char*> pointers(std::vector<std::string>& strings)
{
    std::vector<char*> list;
    for (std::string& s : strings)
        list.push_back(s.data());
    list.push_back(nullptr);
    return list;
}

void stop(pid_t pid)
{
    if (pid <= 0)
        return;
    kill(pid, SIGTERM);
    // 200 tries 10 ms apart leave about two seconds to end after SIGTERM; after SIGKILL the wait
    // blocks, so no zombie stays behind.
    for (int i = 0; i < 200; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

}  // namespace

XServer::XServer(const std::string& screen, int timeoutMs)
{
    int fds[2];
    if (pipe(fds) != 0)
        return;
    pid_ = fork();
    if (pid_ == 0) {
        close(fds[0]);
        int devnull = open("/dev/null", O_RDWR);
        dup2(devnull, STDIN_FILENO);
        dup2(devnull, STDOUT_FILENO);
        dup2(devnull, STDERR_FILENO);
        std::vector<std::string> args{"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen,
            "-nolisten", "tcp", "-noreset"};
        execvp("Xvfb", pointers(args).data());
        _exit(127);
    }
    // The parent must drop its copy of the write end, or read() would see no end of file when Xvfb
    // exits without writing a number.
    close(fds[1]);
    if (pid_ < 0) {
        close(fds[0]);
        return;
    }
    std::string number;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        char c;
        ssize_t n = read(fds[0], &c, 1);
        if (n <= 0)
            break;
        if (c == '\n') {
            display_ = ":" + number;
            break;
        }
        number += c;
    }
    close(fds[0]);
}

XServer::~XServer() { stop(pid_); }

void XServer::kill()
{
    if (pid_ <= 0)
        return;
    ::kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

Child::Child(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
    const std::string& outputPath)
{
    pid_ = fork();
    if (pid_ != 0)
        return;
    int out = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out >= 0) {
        dup2(out, STDOUT_FILENO);
        dup2(out, STDERR_FILENO);
    }
    // putenv keeps the pointer, not a copy; the strings in environment live on until execvp.
    for (const std::string& entry : environment)
        putenv(const_cast<char*>(entry.c_str()));
    std::vector<std::string> args = argv;
    execvp(args[0].c_str(), pointers(args).data());
    _exit(127);
}

Child::~Child()
{
    if (pid_ > 0)
        stop(pid_);
}

int Child::wait(int timeoutMs)
{
    if (pid_ <= 0)
        return -1;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            pid_ = -1;
            // A child ended by a signal gives -1, the same as a timeout; a failed exec gives 127.
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    stop(pid_);
    pid_ = -1;
    return -1;
}

}  // namespace demotest
