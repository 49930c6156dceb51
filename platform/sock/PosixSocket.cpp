// The POSIX calls under the Windows Sockets stand-in. Interrupted calls are repeated (the
// original platform has no such thing), sends never raise SIGPIPE, and every failure leaves
// with the WSA error number of its errno.
#include "sock/PosixSocket.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platform::sock {

namespace {

// WSA error numbers, as the original platform numbers them (WSABASEERR 10000 + the BSD errno).
constexpr int wsaEINTR = 10004, wsaEACCES = 10013, wsaEFAULT = 10014, wsaEINVAL = 10022, wsaEMFILE = 10024,
              wsaEWOULDBLOCK = 10035, wsaEALREADY = 10037, wsaENOTSOCK = 10038, wsaEDESTADDRREQ = 10039,
              wsaEMSGSIZE = 10040, wsaEPROTOTYPE = 10041, wsaENOPROTOOPT = 10042, wsaEPROTONOSUPPORT = 10043,
              wsaESOCKTNOSUPPORT = 10044, wsaEOPNOTSUPP = 10045, wsaEPFNOSUPPORT = 10046,
              wsaEAFNOSUPPORT = 10047, wsaEADDRINUSE = 10048, wsaEADDRNOTAVAIL = 10049, wsaENETDOWN = 10050,
              wsaENETUNREACH = 10051, wsaENETRESET = 10052, wsaECONNABORTED = 10053, wsaECONNRESET = 10054,
              wsaENOBUFS = 10055, wsaEISCONN = 10056, wsaENOTCONN = 10057, wsaESHUTDOWN = 10058,
              wsaETOOMANYREFS = 10059, wsaETIMEDOUT = 10060, wsaECONNREFUSED = 10061, wsaELOOP = 10062,
              wsaENAMETOOLONG = 10063, wsaEHOSTDOWN = 10064, wsaEHOSTUNREACH = 10065,
              wsaHOST_NOT_FOUND = 11001, wsaTRY_AGAIN = 11002, wsaNO_RECOVERY = 11003;

constexpr int winsockOOB = 0x1, winsockPEEK = 0x2;

// Reads errno, so call it straight after the failing call, before anything else can overwrite it.
// The sign sets errors apart from descriptors and byte counts: ECONNREFUSED comes out as -10061.
int failure() { return -wsaErrorFromErrno(errno); }

// Port and address are copied without swapping, so an Endpoint carries both in network byte order,
// here and in fromPosix.
sockaddr_in toPosix(Endpoint endpoint)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = endpoint.port;
    address.sin_addr.s_addr = endpoint.address;
    return address;
}

Endpoint fromPosix(const sockaddr_in& address) { return Endpoint{address.sin_addr.s_addr, address.sin_port}; }

// The platform's MSG_OOB and MSG_PEEK; -1 for anything else.
int posixFlags(int flags)
{
    // A flags value of 0x3 passes as both options, while 0x4 is refused; the send and receive
    // functions turn that refusal into -10045 before any data moves.
    if (flags & ~(winsockOOB | winsockPEEK))
        return -1;
    return ((flags & winsockOOB) ? MSG_OOB : 0) | ((flags & winsockPEEK) ? MSG_PEEK : 0);
}

// RFC 6761: "localhost" names are the loopback address and "invalid" names never exist; both
// are answered here, so looking them up never reaches a name server.
bool hasSuffix(const std::string& name, const char* label)
{
    // Only whole labels match: "api.localhost" fits "localhost", but "mylocalhost" does not, as
    // the character before the suffix is 'y' and not a dot. The size test comes first so that the
    // index of that character cannot wrap below zero.
    size_t n = std::strlen(label);
    if (name.size() == n)
        return strcasecmp(name.c_str(), label) == 0;
    return name.size() > n && name[name.size() - n - 1] == '.'
        && strcasecmp(name.c_str() + name.size() - n, label) == 0;
}

}  // namespace

int wsaErrorFromErrno(int error)
{
    switch (error) {
    case EINTR:
        return wsaEINTR;
    // A descriptor that is no longer open looks to the caller just like one that is not a socket.
    case EBADF:
        return wsaENOTSOCK;
    case EACCES:
    case EPERM:
        return wsaEACCES;
    case EFAULT:
        return wsaEFAULT;
    case EINVAL:
        return wsaEINVAL;
    case EMFILE:
    case ENFILE:
        return wsaEMFILE;
#if EAGAIN != EWOULDBLOCK
    // Where the two names share one value, as on Linux, a second case label for it would not
    // compile.
    case EAGAIN:
#endif
    case EWOULDBLOCK:
    case EINPROGRESS:
        return wsaEWOULDBLOCK;  // a non-blocking connect under way, as on the original platform
    case EALREADY:
        return wsaEALREADY;
    case ENOTSOCK:
        return wsaENOTSOCK;
    case EDESTADDRREQ:
        return wsaEDESTADDRREQ;
    case EMSGSIZE:
        return wsaEMSGSIZE;
    case EPROTOTYPE:
        return wsaEPROTOTYPE;
    case ENOPROTOOPT:
        return wsaENOPROTOOPT;
    case EPROTONOSUPPORT:
        return wsaEPROTONOSUPPORT;
    case ESOCKTNOSUPPORT:
        return wsaESOCKTNOSUPPORT;
    case EOPNOTSUPP:
        return wsaEOPNOTSUPP;
    case EPFNOSUPPORT:
        return wsaEPFNOSUPPORT;
    case EAFNOSUPPORT:
        return wsaEAFNOSUPPORT;
    case EADDRINUSE:
        return wsaEADDRINUSE;
    case EADDRNOTAVAIL:
        return wsaEADDRNOTAVAIL;
    case ENETDOWN:
        return wsaENETDOWN;
    case ENETUNREACH:
        return wsaENETUNREACH;
    case ENETRESET:
        return wsaENETRESET;
    case ECONNABORTED:
        return wsaECONNABORTED;
    // The host answers a send on a connection the peer has closed or reset with EPIPE; the
    // original platform calls that a reset.
    case EPIPE:
    case ECONNRESET:
        return wsaECONNRESET;
    case ENOBUFS:
    case ENOMEM:
        return wsaENOBUFS;
    case EISCONN:
        return wsaEISCONN;
    case ENOTCONN:
        return wsaENOTCONN;
    case ESHUTDOWN:
        return wsaESHUTDOWN;
    case ETOOMANYREFS:
        return wsaETOOMANYREFS;
    case ETIMEDOUT:
        return wsaETIMEDOUT;
    case ECONNREFUSED:
        return wsaECONNREFUSED;
    case ELOOP:
        return wsaELOOP;
    case ENAMETOOLONG:
        return wsaENAMETOOLONG;
    case EHOSTDOWN:
        return wsaEHOSTDOWN;
    case EHOSTUNREACH:
        return wsaEHOSTUNREACH;
    // Any errno not listed still gives a nonzero number, so failure() can never return 0 and pass
    // for success.
    default:
        return wsaEINVAL;
    }
}

int openSocket(Kind kind)
{
    // Setting close-on-exec in the creating call leaves no gap in which another thread's fork and
    // exec could inherit the descriptor.
    int fd = ::socket(AF_INET, (kind == Kind::stream ? SOCK_STREAM : SOCK_DGRAM) | SOCK_CLOEXEC, 0);
    return fd < 0 ? failure() : fd;
}

int closeSocket(int fd)
{
    // Linux releases the descriptor even when close reports EINTR; repeating it could close
    // a descriptor another thread has just opened.
    return ::close(fd) < 0 && errno != EINTR ? failure() : 0;
}

int connectTo(int fd, Endpoint to)
{
    sockaddr_in address = toPosix(to);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return 0;
    // An interrupted connect goes on in the background; wait for its outcome.
    if (errno == EINTR)
        errno = EINPROGRESS;
    // A non-blocking connect just begun and an interrupted one both leave here as -10035, so to
    // the caller that value means the connection is still pending, not that it was refused.
    return failure();
}

int bindTo(int fd, Kind kind, Endpoint local)
{
    // Lets a server bind its port again while old connections linger in TIME_WAIT. Datagram
    // sockets are left out because on Linux the option would let two of them share a port. The
    // option's result is ignored; bind decides the outcome.
    if (kind == Kind::stream) {
        int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    }
    sockaddr_in address = toPosix(local);
    return ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) < 0 ? failure() : 0;
}

int listenOn(int fd, int backlog) { return ::listen(fd, backlog) < 0 ? failure() : 0; }

// On Linux an accepted socket does not inherit the listener's non-blocking mode, so the caller
// passes the mode wanted. A null peer means the remote endpoint is not needed.
int acceptFrom(int fd, bool nonBlocking, Endpoint* peer)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    int accepted;
    do {
        accepted = ::accept4(fd, reinterpret_cast<sockaddr*>(&address), &length,
            SOCK_CLOEXEC | (nonBlocking ? SOCK_NONBLOCK : 0));
    } while (accepted < 0 && errno == EINTR);
    if (accepted < 0)
        return failure();
    if (peer)
        *peer = fromPosix(address);
    return accepted;
}

// After a bind to port 0 this tells which port the system chose. On failure the output is left
// untouched.
int localEndpoint(int fd, Endpoint* local)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) < 0)
        return failure();
    *local = fromPosix(address);
    return 0;
}

// The result may be less than length on a stream, and sending the rest is up to the caller.
// Repeating on EINTR duplicates nothing, because a send interrupted after taking some bytes
// reports their count instead.
long sendOn(int fd, const char* data, size_t length, int flags)
{
    int posix = posixFlags(flags);
    if (posix < 0)
        return -wsaEOPNOTSUPP;
    ssize_t sent;
    do {
        sent = ::send(fd, data, length, posix | MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    return sent < 0 ? failure() : static_cast<long>(sent);
}

long sendToEndpoint(int fd, const char* data, size_t length, int flags, Endpoint to)
{
    int posix = posixFlags(flags);
    if (posix < 0)
        return -wsaEOPNOTSUPP;
    sockaddr_in address = toPosix(to);
    ssize_t sent;
    do {
        sent = ::sendto(fd, data, length, posix | MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&address),
            sizeof address);
    } while (sent < 0 && errno == EINTR);
    return sent < 0 ? failure() : static_cast<long>(sent);
}

// A result of 0 for a nonzero length means the peer has finished sending on a stream, but merely
// an empty datagram on a datagram socket. MSG_TRUNC must stay off streams: on TCP, Linux takes it
// as a request to discard the data.
long receiveOn(int fd, Kind kind, char* buffer, size_t length, int flags)
{
    int posix = posixFlags(flags);
    if (posix < 0)
        return -wsaEOPNOTSUPP;
    // With MSG_TRUNC a datagram socket answers the datagram's full size, so a truncation shows.
    if (kind == Kind::datagram)
        posix |= MSG_TRUNC;
    ssize_t received;
    do {
        received = ::recv(fd, buffer, length, posix);
    } while (received < 0 && errno == EINTR);
    if (received < 0)
        return failure();
    // A 1500-byte datagram read into 512 bytes makes recv answer 1500: the buffer holds the first
    // 512 bytes, yet the caller gets -10040 instead of a count.
    if (kind == Kind::datagram && static_cast<size_t>(received) > length)
        return -wsaEMSGSIZE;
    return static_cast<long>(received);
}

int setNonBlocking(int fd, bool nonBlocking)
{
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0)
        return failure();
    // Changes just the one bit, keeping the descriptor's other status flags, and the second fcntl
    // is skipped when the mode is already right.
    int wanted = nonBlocking ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    if (wanted != flags && ::fcntl(fd, F_SETFL, wanted) < 0)
        return failure();
    return 0;
}

bool isNonBlocking(int fd)
{
    int flags = ::fcntl(fd, F_GETFL);
    // The sign test matters: a failed fcntl gives -1, whose bits are all set and would otherwise
    // read as non-blocking.
    return flags >= 0 && (flags & O_NONBLOCK);
}

// On a stream this counts the unread bytes; on a UDP socket Linux gives the size of the next
// datagram alone, so 0 can also mean that an empty one is waiting.
long bytesWaiting(int fd)
{
    int waiting = 0;
    if (::ioctl(fd, FIONREAD, &waiting) < 0)
        return failure();
    return waiting;
}

// Unlike the functions above, this returns its WSA error as a positive number, which gethostbyname
// hands directly to setLastError; 0 means both outputs are filled.
int resolve(const char* name, std::string* canonicalName, std::vector<uint32_t>* addresses)
{
    std::string host = name ? name : "";
    // Drops the root dot of a fully qualified name, so that "localhost." still meets the suffix
    // tests below.
    if (!host.empty() && host.back() == '.')
        host.pop_back();
    // A null name, "" and "." all arrive here empty and get the loopback address.
    if (host.empty())
        host = "localhost";
    if (hasSuffix(host, "invalid"))
        return wsaHOST_NOT_FOUND;
    if (hasSuffix(host, "localhost")) {
        *canonicalName = host;
        addresses->assign(1, htonl(INADDR_LOOPBACK));
        return 0;
    }

    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Without a socket type, getaddrinfo would list each address once per type, and the caller
    // would see duplicates.
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_CANONNAME;
    addrinfo* found = nullptr;
    int status = ::getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (status != 0) {
        if (found)
            ::freeaddrinfo(found);
        // Temporary and permanent server failures keep their own numbers; every other status
        // becomes 11001.
        return status == EAI_AGAIN ? wsaTRY_AGAIN : status == EAI_FAIL ? wsaNO_RECOVERY : wsaHOST_NOT_FOUND;
    }
    *canonicalName = found->ai_canonname ? found->ai_canonname : host;
    // The caller's vector is reused between lookups, so earlier addresses must go first. The
    // AF_INET hint is what makes the cast to sockaddr_in in the loop valid.
    addresses->clear();
    for (addrinfo* entry = found; entry; entry = entry->ai_next)
        addresses->push_back(reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr);
    ::freeaddrinfo(found);
    return addresses->empty() ? wsaHOST_NOT_FOUND : 0;
}

}  // namespace platform::sock
