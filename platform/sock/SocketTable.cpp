// The stand-in's start-up count, last errors and socket handles. The state is never destroyed:
// the library ends its start-up from a static destructor, which may run after this file's
// statics would have gone.
#include "sock/SocketTable.h"

#include <atomic>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace platform::sock {

namespace {

struct State {
    std::mutex lock;
    std::atomic<int> startUps = 0;  // changed under the lock, read without it
    SOCKET nextHandle = 1;
    std::unordered_map<SOCKET, OpenSocket> sockets;
};

State& state()
{
    static State* instance = new State;
    return *instance;
}

thread_local int threadLastError = 0;

}  // namespace

void setLastError(int error) { threadLastError = error; }
int lastError() { return threadLastError; }

int startUp()
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.startUps++;
}

bool cleanUp()
{
    std::vector<int> orphans;
    {
        State& s = state();
        std::lock_guard<std::mutex> guard(s.lock);
        if (s.startUps == 0)
            return false;
        if (--s.startUps == 0) {
            for (auto& [handle, open] : s.sockets)
                orphans.push_back(open.fd);
            s.sockets.clear();
        }
    }
    for (int fd : orphans)
        closeSocket(fd);
    return true;
}

bool started() { return state().startUps.load(std::memory_order_relaxed) > 0; }

SOCKET addSocket(int fd, Kind kind)
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    SOCKET handle = s.nextHandle++;
    s.sockets.emplace(handle, OpenSocket{fd, kind});
    return handle;
}

bool findSocket(SOCKET handle, OpenSocket* found)
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    auto it = s.sockets.find(handle);
    if (it == s.sockets.end())
        return false;
    *found = it->second;
    return true;
}

bool removeSocket(SOCKET handle, OpenSocket* removed)
{
    State& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    auto it = s.sockets.find(handle);
    if (it == s.sockets.end())
        return false;
    *removed = it->second;
    s.sockets.erase(it);
    return true;
}

}  // namespace platform::sock
