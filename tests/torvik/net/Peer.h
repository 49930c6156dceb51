// An independent peer for the network tests: plain POSIX sockets on loopback addresses only,
// in a file of its own so that it never meets the Windows Sockets stand-in's declarations.
// Every wait is bounded.
#pragma once

#include <cstdint>
#include <string>

namespace peer {

// A loopback TCP port that was free a moment ago.
uint16_t freeTcpPort();

// A TCP listener on 127.0.0.1.
class Listener {
public:
    explicit Listener(uint16_t port = 0);
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    uint16_t port() const { return portNumber; }
    // The next client's descriptor, or -1 when none came within `milliseconds`.
    int accept(int milliseconds = 2000);

private:
    int fd = -1;
    uint16_t portNumber = 0;
};

// A TCP client connected to 127.0.0.1 at `port`, trying until `milliseconds` have passed; -1
// when no connection could be made.
int connectTo(uint16_t port, int milliseconds = 3000);

// Sends all of `data`; false on failure.
bool sendAll(int fd, const std::string& data);
// Receives until `count` bytes came, the peer closed, or `milliseconds` passed.
std::string receive(int fd, size_t count, int milliseconds = 2000);
// True when the other side closed the connection within `milliseconds`.
bool seesClose(int fd, int milliseconds = 2000);
void close(int fd);
// Closes so that the other side sees the connection reset.
void reset(int fd);

// A UDP socket bound to `address` (dotted, loopback) at `port`.
class Datagrams {
public:
    explicit Datagrams(const char* address = "127.0.0.1", uint16_t port = 0);
    ~Datagrams();
    Datagrams(const Datagrams&) = delete;
    Datagrams& operator=(const Datagrams&) = delete;

    bool bound() const { return portNumber != 0; }
    uint16_t port() const { return portNumber; }
    // The next datagram, or false when none came within `milliseconds`; tells the sender's port.
    bool receive(std::string* data, uint16_t* fromPort = nullptr, int milliseconds = 2000);
    bool sendTo(uint16_t port, const std::string& data, const char* address = "127.0.0.1");

private:
    int fd = -1;
    uint16_t portNumber = 0;
};

}  // namespace peer
