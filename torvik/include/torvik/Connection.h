// TCP connections: a client that connects to a host and port, or a server that listens on a
// port and accepts exactly one client. Bytes go either through raw send and receive calls or,
// once asked for, through a standard stream that reads and writes the socket directly; the two
// ways exclude each other. Failures of the Windows Sockets calls are logged as warnings (level 1)
// with the WSA error number and its text.
#pragma once

#include <iosfwd>

#include "platform/types.h"
#include "torvik/Export.h"
#include "torvik/Tracked.h"

// One TCP connection, a client's or a server's accepted one; ended with `release`.
class TORVIK_API Connection : public Tracked {
public:
    // One send of `length` bytes: the count sent, or -1 (on failure, or once a stream exists).
    virtual int send(const void* data, int length) = 0;
    // One receive of at most `length` bytes: the count received, 0 when the peer closed the
    // connection, or -1 (on failure, or once a stream exists).
    virtual int receive(void* data, int length) = 0;
    // Makes the connection blocking and answers its standard stream, made on the first call;
    // from then on the connection is in stream mode for good. Null when memory runs out.
    // Writing a character sends one byte, reading one receives one; the connection owns it.
    virtual std::iostream* getStream() = 0;
    // Switches blocking mode on the sockets of the connection; the ioctlsocket result.
    virtual int setBlocking(bool blocking) = 0;
    // The port: the one connected to, or the one the server is bound to.
    virtual unsigned short getPort() = 0;
    // The peer's IPv4 address in host byte order (127.0.0.1 is 0x7F000001): the address
    // connected to, or the address of the client a server accepted.
    virtual unsigned long getAddress() = 0;

protected:
    virtual ~Connection() = default;

public:
    // The socket that carries the data: the client's socket, or the server's accepted one.
    virtual SOCKET* getSocket() = 0;
};

// A client connected to `address` (IPv4, host byte order) at `port`; null when the connect fails.
TORVIK_API Connection* newConnection(unsigned long address, unsigned short port);
// A client connected to the named host at `port`. A name that does not resolve stands for
// 127.0.0.1; null or empty names the local host. Null when the connect fails.
TORVIK_API Connection* newConnection(const char* host, unsigned short port);
// A server on the local host's address at `port` that accepts one client. With `wait` <= 0
// it waits for the client without limit; otherwise it makes wait + 1 attempts one second
// apart. Null when binding, listening or accepting fails or no client came in time.
TORVIK_API Connection* newServer(unsigned short port, int wait);
