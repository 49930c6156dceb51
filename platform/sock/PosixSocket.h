// The host side of the Windows Sockets stand-in: the POSIX socket calls, with errno turned into
// WSA error numbers. Kept apart from platform/winsock.h, whose records share their names with
// the POSIX ones, so this header speaks only plain integers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::sock {

// An IPv4 address and port, both in network byte order.
struct Endpoint {
    uint32_t address = 0;
    uint16_t port = 0;
};

enum class Kind { stream, datagram };

// Every call answers a non-negative value on success and minus a WSA error number on failure.

// A new descriptor of the given kind.
int openSocket(Kind kind);
int closeSocket(int fd);
int connectTo(int fd, Endpoint to);
// Stream sockets may reuse a port whose old connections are still winding down.
int bindTo(int fd, Kind kind, Endpoint local);
int listenOn(int fd, int backlog);
// The new descriptor; it is non-blocking when `nonBlocking` is set.
int acceptFrom(int fd, bool nonBlocking, Endpoint* peer);
int localEndpoint(int fd, Endpoint* local);
// `flags` are the platform's MSG_OOB and MSG_PEEK.
long sendOn(int fd, const char* data, size_t length, int flags);
long sendToEndpoint(int fd, const char* data, size_t length, int flags, Endpoint to);
// For datagrams, answers WSAEMSGSIZE when the datagram did not fit (the buffer holds its start).
long receiveOn(int fd, Kind kind, char* buffer, size_t length, int flags);
int setNonBlocking(int fd, bool nonBlocking);
bool isNonBlocking(int fd);
// The bytes waiting to be received.
long bytesWaiting(int fd);

// Resolves an IPv4 host name or dotted address: 0, or a WSA error number (not negated).
int resolve(const char* name, std::string* canonicalName, std::vector<uint32_t>* addresses);

// The WSA error number for an errno value.
int wsaErrorFromErrno(int error);

}  // namespace platform::sock
