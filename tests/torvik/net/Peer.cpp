// The POSIX loopback peer of the network tests. An address outside 127.0.0.0/8 is replaced by
// 127.0.0.1, so nothing the tests do ever leaves the machine.
#include "Peer.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace peer {

namespace {

// Opens, uses and ends TCP and UDP sockets through raw descriptors. Addresses are built by
// loopback, boundPort reads back the port a bind really got, and readable bounds the wait before
// an accept or a read. A Listener or Datagrams owns its descriptor and closes it when destroyed,
// while a descriptor from accept or connectTo belongs to the caller, who ends it with close or
// reset.
sockaddr_in loopback(const char* address, uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    if (inet_pton(AF_INET, address, &a.sin_addr) != 1 || (ntohl(a.sin_addr.s_addr) >> 24) != 127)
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// Binding to port 0 lets the system choose, so the real number must be asked for afterwards. The 0
// returned on failure is what Datagrams::bound takes as unbound.
uint16_t boundPort(int fd)
{
    sockaddr_in a{};
    socklen_t length = sizeof a;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) != 0)
        return 0;
    return ntohs(a.sin_port);
}

// A hangup or error also counts as readable, so true means that the next call will not block, not
// that data is there.
bool readable(int fd, int milliseconds)
{
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, milliseconds) > 0;
}

}  // namespace

uint16_t freeTcpPort()
{
    // The probe closes its socket on return, so another program can take the port before the
    // caller binds it.
    Listener probe;
    return probe.port();
}

Listener::Listener(uint16_t port)
{
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a = loopback("127.0.0.1", port);
    // When either call fails, portNumber keeps its 0.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd, 4) == 0)
        portNumber = boundPort(fd);
}

Listener::~Listener() { ::close(fd); }

int Listener::accept(int milliseconds)
{
    if (!readable(fd, milliseconds))
        return -1;
    return ::accept(fd, nullptr, nullptr);
}

int connectTo(uint16_t port, int milliseconds)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    sockaddr_in a = loopback("127.0.0.1", port);
    // Each try needs a fresh socket, since one whose connect failed cannot be relied on again. The
    // loop tests the time last, so even a limit of 0 gets one try.
    do {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
            return fd;
        ::close(fd);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < deadline);
    return -1;
}

bool sendAll(int fd, const std::string& data)
{
    size_t done = 0;
    while (done < data.size()) {
        // Without MSG_NOSIGNAL, sending to a closed peer would raise SIGPIPE and end the test
        // process.
        ssize_t sent = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        done += static_cast<size_t>(sent);
    }
    return true;
}

std::string receive(int fd, size_t count, int milliseconds)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    std::string data;
    char buffer[65536];
    while (data.size() < count) {
        // The time left shrinks with every piece, so a slow trickle cannot stretch the total wait.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || !readable(fd, static_cast<int>(left.count())))
            break;
        // Asking for no more than is missing leaves later bytes in the socket for the next call.
        ssize_t got = ::recv(fd, buffer, std::min(sizeof buffer, count - data.size()), 0);
        if (got <= 0)
            break;
        data.append(buffer, static_cast<size_t>(got));
    }
    return data;
}

bool seesClose(int fd, int milliseconds)
{
    char byte;
    // Only an orderly close gives 0 here. Waiting data or a reset gives false, and peeking leaves
    // the data to be received.
    return readable(fd, milliseconds) && ::recv(fd, &byte, 1, MSG_PEEK) == 0;
}

void close(int fd) { ::close(fd); }

void reset(int fd)
{
    // Lingering for zero seconds makes close drop unsent data and send a reset.
    linger hard{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    ::close(fd);
}

Datagrams::Datagrams(const char* address, uint16_t port)
{
    fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a = loopback(address, port);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0)
        portNumber = boundPort(fd);
}

Datagrams::~Datagrams() { ::close(fd); }

bool Datagrams::receive(std::string* data, uint16_t* fromPort, int milliseconds)
{
    if (!readable(fd, milliseconds))
        return false;
    // Larger than any UDP payload over IPv4, so no datagram is cut.
    char buffer[65536];
    sockaddr_in from{};
    socklen_t length = sizeof from;
    ssize_t got = ::recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
    // An empty datagram is valid and gives 0, so only negative results fail.
    if (got < 0)
        return false;
    data->assign(buffer, static_cast<size_t>(got));
    if (fromPort)
        *fromPort = ntohs(from.sin_port);
    return true;
}

bool Datagrams::sendTo(uint16_t port, const std::string& data, const char* address)
{
    sockaddr_in a = loopback(address, port);
    return ::sendto(fd, data.data(), data.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a)
        == static_cast<ssize_t>(data.size());
}

}  // namespace peer
