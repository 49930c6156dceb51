// Networking over loopback, side by side with plain POSIX send and recv on the same sizes in
// alternating rounds (bench/SideBySide.h): raw sends and receives of 64 KiB blocks, stream writes
// of 64 KiB blocks, stream output of single characters (one send per character, as the stream is
// unbuffered), and datagram round trips.
#include "SideBySide.h"

#include <arpa/inet.h>
#include <cstdio>
#include <iostream>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "torvik/Connection.h"
#include "torvik/DatagramPort.h"

namespace {

constexpr int blockSize = 65536;
constexpr int characters = 4096;
constexpr unsigned long loopbackNumber = 0x7F000001;
constexpr int rounds = 9;
// Loopback TCP meets the far end's thread and the kernel's moods: many short rounds give a
// steadier median than a few long ones (medians of 0.83-1.05 over three runs instead of
// 0.74-1.59), though their range spans the odd stalled round.
constexpr int blockRounds = 1001;

sockaddr_in loopback(const char* address, uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, address, &a.sin_addr);
    return a;
}

uint16_t portOf(int fd)
{
    sockaddr_in a{};
    socklen_t length = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    return ntohs(a.sin_port);
}

int listenOnLoopback()
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = loopback("127.0.0.1", 0);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd, 1);
    return fd;
}

int connectToLoopback(uint16_t port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = loopback("127.0.0.1", port);
    return ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 ? fd : -1;
}

// The far end of a TCP connection: reads everything, or sends blocks, until the near end closes.
class FarEnd {
public:
    enum class Role { drain, pump };

    FarEnd(int accepted, Role role)
        : peer(accepted)
    {
        worker = std::thread([this, role] {
            std::vector<char> buffer(blockSize, 'p');
            for (;;) {
                ssize_t n = role == Role::drain ? ::recv(peer, buffer.data(), buffer.size(), 0)
                                                : ::send(peer, buffer.data(), buffer.size(), MSG_NOSIGNAL);
                if (n <= 0)
                    break;
            }
        });
    }
    // The near end must be closed first, so that the thread's call returns.
    ~FarEnd()
    {
        worker.join();
        ::close(peer);
    }

private:
    int peer;
    std::thread worker;
};

// A plain POSIX connection whose far end drains or pumps.
struct PlainPair {
    explicit PlainPair(FarEnd::Role role)
    {
        int listener = listenOnLoopback();
        near = connectToLoopback(portOf(listener));
        far = std::make_unique<FarEnd>(::accept(listener, nullptr, nullptr), role);
        ::close(listener);
    }
    ~PlainPair()
    {
        ::shutdown(near, SHUT_RDWR);
        ::close(near);
        far.reset();
    }
    int near;
    std::unique_ptr<FarEnd> far;
};

// A library connection whose far end drains or pumps.
struct OurPair {
    explicit OurPair(FarEnd::Role role)
    {
        int listener = listenOnLoopback();
        connection = newConnection(loopbackNumber, portOf(listener));
        far = std::make_unique<FarEnd>(::accept(listener, nullptr, nullptr), role);
        ::close(listener);
    }
    ~OurPair()
    {
        connection->release();
        far.reset();
    }
    Connection* connection;
    std::unique_ptr<FarEnd> far;
};

// Sends or receives exactly `length` bytes with calls of `once` (each answering its count, 0
// or less on failure); answers the count moved.
template <typename Once> int whole(int length, Once once)
{
    int moved = 0;
    while (moved < length) {
        int n = static_cast<int>(once(moved));
        if (n <= 0)
            break;
        moved += n;
    }
    return moved;
}

void rawSend()
{
    OurPair ours(FarEnd::Role::drain);
    PlainPair plain(FarEnd::Role::drain);
    std::vector<char> block(blockSize, 'b');
    bench::report("raw send, 64 KiB blocks vs send",
        bench::compare(
            blockRounds, 10,
            [&] {
                whole(blockSize,
                    [&](int at) { return ours.connection->send(block.data() + at, blockSize - at); });
            },
            [&] {
                whole(blockSize, [&](int at) {
                    return ::send(plain.near, block.data() + at, blockSize - at, MSG_NOSIGNAL);
                });
            }),
        0);
}

void rawReceive()
{
    OurPair ours(FarEnd::Role::pump);
    PlainPair plain(FarEnd::Role::pump);
    std::vector<char> block(blockSize);
    bench::report("raw receive, 64 KiB blocks vs recv",
        bench::compare(
            blockRounds, 10,
            [&] {
                whole(blockSize,
                    [&](int at) { return ours.connection->receive(block.data() + at, blockSize - at); });
            },
            [&] {
                whole(blockSize,
                    [&](int at) { return ::recv(plain.near, block.data() + at, blockSize - at, 0); });
            }),
        0);
}

void streamWrite()
{
    OurPair ours(FarEnd::Role::drain);
    PlainPair plain(FarEnd::Role::drain);
    std::iostream* stream = ours.connection->getStream();
    std::vector<char> block(blockSize, 's');
    bench::report("stream write, 64 KiB blocks vs send",
        bench::compare(
            blockRounds, 10, [&] { stream->write(block.data(), blockSize); },
            [&] {
                whole(blockSize, [&](int at) {
                    return ::send(plain.near, block.data() + at, blockSize - at, MSG_NOSIGNAL);
                });
            }),
        0);
    if (!stream->good())
        std::fprintf(stderr, "the stream failed while writing\n");
}

void streamCharacters()
{
    OurPair ours(FarEnd::Role::drain);
    PlainPair plain(FarEnd::Role::drain);
    std::iostream* stream = ours.connection->getStream();
    char c = 'c';
    bench::report("stream output of single characters vs one-byte sends",
        bench::compare(
            rounds, 2,
            [&] {
                for (int i = 0; i < characters; ++i)
                    stream->put(c);
            },
            [&] {
                for (int i = 0; i < characters; ++i)
                    ::send(plain.near, &c, 1, MSG_NOSIGNAL);
            }),
        0);
    if (!stream->good())
        std::fprintf(stderr, "the stream failed while writing\n");
}

// Echoes every datagram back to its sender until told "stop".
class Echo {
public:
    Echo(const char* at, uint16_t wantedPort)
        : address(at)
    {
        fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a = loopback(at, wantedPort);
        isBound = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        boundPort = portOf(fd);
        worker = std::thread([this] {
            char buffer[2048];
            for (;;) {
                pollfd p{fd, POLLIN, 0};
                if (::poll(&p, 1, 2000) <= 0)
                    break;
                sockaddr_in from{};
                socklen_t length = sizeof from;
                ssize_t n
                    = ::recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
                if (n < 0 || std::string(buffer, static_cast<size_t>(n)) == "stop")
                    break;
                ::sendto(fd, buffer, static_cast<size_t>(n), 0, reinterpret_cast<sockaddr*>(&from), length);
            }
        });
    }
    ~Echo()
    {
        sockaddr_in self = loopback(address, boundPort);
        ::sendto(fd, "stop", 4, 0, reinterpret_cast<sockaddr*>(&self), sizeof self);
        worker.join();
        ::close(fd);
    }
    bool bound() const { return isBound; }
    uint16_t port() const { return boundPort; }

private:
    const char* address;
    int fd;
    bool isBound;
    uint16_t boundPort;
    std::thread worker;
};

void datagramRoundTrip()
{
    // One port number on both sides: our echo sits at 127.0.0.2, the port at 127.0.0.1.
    Echo ourEcho("127.0.0.2", 0);
    if (!ourEcho.bound()) {
        std::printf("  datagram round trips: skipped, 127.0.0.2 is not usable\n");
        return;
    }
    DatagramPort* port = newDatagramPort(ourEcho.port(), loopbackNumber);
    char message[32] = "round trip";
    // A first receive binds the port where it is, before the destination takes the record over.
    port->setBlocking(false);
    port->receive(message, sizeof message);
    port->setBlocking(true);
    port->setDestination(127, 0, 0, 2);

    Echo plainEcho("127.0.0.1", 0);
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to = loopback("127.0.0.1", plainEcho.port());
    char plainMessage[32] = "round trip";

    bench::report("datagram round trips vs sendto and recv",
        bench::compare(
            rounds, 300,
            [&] {
                port->send(message, sizeof message);
                port->receive(message, sizeof message);
            },
            [&] {
                ::sendto(
                    fd, plainMessage, sizeof plainMessage, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
                ::recv(fd, plainMessage, sizeof plainMessage, 0);
            }),
        0);
    ::close(fd);
    port->release();
}

}  // namespace

int main()
{
    std::printf(
        "net: ours/peer is the peer's time over ours, median of %d rounds (range), %d for 64 KiB blocks\n",
        rounds, blockRounds);
    rawSend();
    rawReceive();
    streamWrite();
    streamCharacters();
    std::printf("  (the stream is unbuffered: every character written is one send of one byte)\n");
    datagramRoundTrip();
    return 0;
}
