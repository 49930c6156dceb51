// UDP datagram ports: one socket with one port number used on both sides. It is bound to that
// port locally on the first send or receive, and sends to the same port at its destination,
// which may change at any time. Failures of the Windows Sockets calls are logged as warnings
// (level 1) with the WSA error number and its text.
#pragma once

#include "torvik/Export.h"
#include "torvik/Tracked.h"

// One UDP socket with its port and destination; ended with `release`.
class TORVIK_API DatagramPort : public Tracked {
public:
    // Binds on first use, then sends one datagram to the destination: the byte count sent, or
    // -1 (a failed bind, no destination set yet, or a failed send).
    virtual int send(const char* data, int length) = 0;
    // Binds on first use, then receives one datagram of at most `length` bytes: the byte count,
    // or -1 (also for a datagram that did not fit, whose start is then in `data`). A blocking
    // port waits for a datagram; a non-blocking one answers -1 when none is waiting.
    virtual int receive(void* data, int length) = 0;
    // Switches blocking mode; the ioctlsocket result.
    virtual int setBlocking(bool blocking) = 0;
    // Sends to the named host from now on (null or empty: the local host; a name that does not
    // resolve: 127.0.0.1). Answers 0.
    virtual int setDestination(const char* host) = 0;
    // Sends to the IPv4 address (host byte order) from now on. Answers 0.
    virtual int setDestination(unsigned long address) = 0;
    // Sends to a.b.c.d from now on, each part taken modulo 256. Answers 0.
    virtual int setDestination(int a, int b, int c, int d) = 0;
    // The port number on both sides: the configured one, or once bound, the bound one.
    virtual unsigned short getPort() = 0;

protected:
    virtual ~DatagramPort() = default;
};

// A port for `port` (0: the system chooses at the first bind) on the local IPv4 address
// `address` (host byte order; 0 for every local address). Null only when memory runs out.
TORVIK_API DatagramPort* newDatagramPort(unsigned short port, unsigned long address);
