// The socket calls of the Windows Sockets stand-in, on the handle table and the POSIX calls.
// Where the host and the original platform disagree, the original's answer is given: a socket
// that was never bound cannot listen, name itself or receive datagrams (WSAEINVAL), the wildcard
// address is no destination (WSAEADDRNOTAVAIL), and an accepted socket inherits the listening
// socket's non-blocking mode. Each call consults the fault registry under its own name first.
#include "platform/winsock.h"

#include "host/Fault.h"
#include "sock/PosixSocket.h"
#include "sock/SocketTable.h"

#include <cstring>

using namespace platform::sock;

namespace {

// Turns Windows Sockets calls into host socket calls and host failures into the thread's last
// error. A call first passes the start-up check, the fault registry and the handle lookup, then
// validates its arguments, and only then touches the descriptor. The helpers here return 0 or a
// positive error number, while the POSIX layer returns negated ones; fail() takes the first sort
// and finish() the second. Calls that return a SOCKET set the error themselves, because they
// answer INVALID_SOCKET instead of SOCKET_ERROR.
int fail(int error)
{
    setLastError(error);
    return SOCKET_ERROR;
}

// Takes the POSIX layer's convention: -10035 records 10035 and answers SOCKET_ERROR, while 0 or a
// byte count passes through unchanged.
int finish(long result) { return result < 0 ? fail(static_cast<int>(-result)) : static_cast<int>(result); }

// 0 when the call may go on with the socket behind `s`, else the error it answers.
int enter(const char* operation, SOCKET s, OpenSocket* open)
{
    // The order decides which error wins: a call before start-up neither uses up an injected fault
    // nor looks at the handle, and an injected fault is reported even for a bad handle.
    if (!started())
        return WSANOTINITIALISED;
    if (HRESULT injected = platform::fault::take(operation))
        return injected;
    if (!findSocket(s, open))
        return WSAENOTSOCK;
    return 0;
}

int readAddress(const sockaddr* name, int length, Endpoint* endpoint)
{
    if (!name || length < static_cast<int>(sizeof(sockaddr_in)))
        return WSAEFAULT;
    sockaddr_in address;
    // Copied rather than cast, so the caller's buffer needs no particular alignment. Address and
    // port stay in network byte order throughout.
    std::memcpy(&address, name, sizeof address);
    if (address.sin_family != AF_INET)
        return WSAEAFNOSUPPORT;
    *endpoint = Endpoint{address.sin_addr.s_addr, address.sin_port};
    return 0;
}

int writeAddress(Endpoint endpoint, sockaddr* name, int* length)
{
    // Leaving out both pointers means the caller does not want the address; leaving out just one
    // is an error.
    if (!name && !length)
        return 0;
    if (!name || !length || *length < static_cast<int>(sizeof(sockaddr_in)))
        return WSAEFAULT;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = endpoint.port;
    address.sin_addr.s_addr = endpoint.address;
    std::memcpy(name, &address, sizeof address);
    *length = sizeof address;
    return 0;
}

// Port 0 means the host has given the socket no local port yet. A bind that asked for port 0 still
// counts as bound, since the host picks a real port then.
bool isBound(int fd)
{
    Endpoint local;
    return localEndpoint(fd, &local) == 0 && local.port != 0;
}

// A null pointer is accepted with length 0, so an empty send passes. Refusing negative lengths
// here is what makes the later casts to size_t sound: -1 would become a huge count.
int checkBuffer(const char* data, int length) { return length < 0 || (length > 0 && !data) ? WSAEFAULT : 0; }

}  // namespace

SOCKET socket(int family, int type, [[maybe_unused]] int protocol)
{
    if (!started()) {
        setLastError(WSANOTINITIALISED);
        return INVALID_SOCKET;
    }
    if (HRESULT injected = platform::fault::take("socket")) {
        setLastError(injected);
        return INVALID_SOCKET;
    }
    if (family != AF_INET) {
        setLastError(WSAEAFNOSUPPORT);
        return INVALID_SOCKET;
    }
    if (type != SOCK_STREAM && type != SOCK_DGRAM) {
        setLastError(WSAESOCKTNOSUPPORT);
        return INVALID_SOCKET;
    }
    Kind kind = type == SOCK_STREAM ? Kind::stream : Kind::datagram;
    // The descriptor enters the handle table only once it is valid, so a failed open leaves no
    // handle behind.
    int fd = openSocket(kind);
    if (fd < 0) {
        setLastError(-fd);
        return INVALID_SOCKET;
    }
    return addSocket(fd, kind);
}

int closesocket(SOCKET s)
{
    if (!started())
        return fail(WSANOTINITIALISED);
    if (HRESULT injected = platform::fault::take("closesocket"))
        return fail(injected);
    OpenSocket open;
    // Lookup and removal happen under one lock, so of two threads closing the same handle just one
    // gets the descriptor. The handle is gone even if the host's close then reports an error.
    if (!removeSocket(s, &open))
        return fail(WSAENOTSOCK);
    return finish(closeSocket(open.fd));
}

int connect(SOCKET s, const sockaddr* name, int nameLength)
{
    OpenSocket open;
    Endpoint to;
    if (int error = enter("connect", s, &open))
        return fail(error);
    if (int error = readAddress(name, nameLength, &to))
        return fail(error);
    // Zero reads the same in either byte order, so no conversion is needed before comparing.
    if (to.address == 0 || to.port == 0)
        return fail(WSAEADDRNOTAVAIL);
    return finish(connectTo(open.fd, to));
}

int bind(SOCKET s, const sockaddr* name, int nameLength)
{
    OpenSocket open;
    Endpoint local;
    if (int error = enter("bind", s, &open))
        return fail(error);
    if (int error = readAddress(name, nameLength, &local))
        return fail(error);
    return finish(bindTo(open.fd, open.kind, local));
}

int listen(SOCKET s, int backlog)
{
    OpenSocket open;
    if (int error = enter("listen", s, &open))
        return fail(error);
    if (open.kind != Kind::stream)
        return fail(WSAEOPNOTSUPP);
    // The host would quietly choose a port for an unbound socket here, so the check has to come
    // before the call.
    if (!isBound(open.fd))
        return fail(WSAEINVAL);
    return finish(listenOn(open.fd, backlog));
}

SOCKET accept(SOCKET s, sockaddr* address, int* addressLength)
{
    OpenSocket open;
    int error = enter("accept", s, &open);
    // The address buffer is checked before accepting. Found out afterwards, a bad buffer would
    // cost the caller a connection already taken off the queue.
    if (!error && (address || addressLength)
        && (!address || !addressLength || *addressLength < static_cast<int>(sizeof(sockaddr_in))))
        error = WSAEFAULT;
    if (!error && open.kind != Kind::stream)
        error = WSAEOPNOTSUPP;
    if (error) {
        setLastError(error);
        return INVALID_SOCKET;
    }
    Endpoint peer;
    // The listening socket's mode is read at this moment, so a later change to it does not reach
    // sockets accepted earlier.
    int fd = acceptFrom(open.fd, isNonBlocking(open.fd), &peer);
    if (fd < 0) {
        setLastError(-fd);
        return INVALID_SOCKET;
    }
    // The result can be ignored: the arguments were checked above, and leaving both out is no
    // error.
    writeAddress(peer, address, addressLength);
    return addSocket(fd, Kind::stream);
}

int getsockname(SOCKET s, sockaddr* name, int* nameLength)
{
    OpenSocket open;
    if (int error = enter("getsockname", s, &open))
        return fail(error);
    if (!name || !nameLength)
        return fail(WSAEFAULT);
    Endpoint local;
    if (int result = localEndpoint(open.fd, &local); result < 0)
        return fail(-result);
    if (local.port == 0)
        return fail(WSAEINVAL);
    if (int error = writeAddress(local, name, nameLength))
        return fail(error);
    return 0;
}

int send(SOCKET s, const char* data, int length, int flags)
{
    OpenSocket open;
    if (int error = enter("send", s, &open))
        return fail(error);
    if (int error = checkBuffer(data, length))
        return fail(error);
    return finish(sendOn(open.fd, data, static_cast<size_t>(length), flags));
}

int recv(SOCKET s, char* buffer, int length, int flags)
{
    OpenSocket open;
    if (int error = enter("recv", s, &open))
        return fail(error);
    if (int error = checkBuffer(buffer, length))
        return fail(error);
    // The host would wait for ever on a datagram socket that has no port yet.
    if (open.kind == Kind::datagram && !isBound(open.fd))
        return fail(WSAEINVAL);
    return finish(receiveOn(open.fd, open.kind, buffer, static_cast<size_t>(length), flags));
}

int sendto(SOCKET s, const char* data, int length, int flags, const sockaddr* to, int toLength)
{
    OpenSocket open;
    Endpoint destination;
    if (int error = enter("sendto", s, &open))
        return fail(error);
    if (int error = checkBuffer(data, length))
        return fail(error);
    // A connected stream socket ignores the destination, as on the original platform.
    if (open.kind == Kind::stream)
        return finish(sendOn(open.fd, data, static_cast<size_t>(length), flags));
    // Only datagram sockets get this far, so a missing or short destination is an error for them
    // alone.
    if (int error = readAddress(to, toLength, &destination))
        return fail(error);
    if (destination.address == 0 || destination.port == 0)
        return fail(WSAEADDRNOTAVAIL);
    return finish(sendToEndpoint(open.fd, data, static_cast<size_t>(length), flags, destination));
}

int ioctlsocket(SOCKET s, long command, uint32_t* argument)
{
    OpenSocket open;
    if (int error = enter("ioctlsocket", s, &open))
        return fail(error);
    // The command is checked before the argument, so an unknown command with a null argument
    // answers WSAEINVAL, not WSAEFAULT.
    if (command != FIONBIO && command != FIONREAD)
        return fail(WSAEINVAL);
    if (!argument)
        return fail(WSAEFAULT);
    if (command == FIONREAD) {
        long waiting = bytesWaiting(open.fd);
        if (waiting < 0)
            return finish(waiting);
        *argument = static_cast<uint32_t>(waiting);
        return 0;
    }
    // Any non-zero argument turns non-blocking mode on. accept() later reads this mode back from
    // the descriptor itself, so no copy is kept in the table.
    return finish(setNonBlocking(open.fd, *argument != 0));
}
