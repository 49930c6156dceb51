// The Windows Sockets 1.1 stand-in: the subset of calls the library's connections and datagram
// ports make, over the POSIX sockets of the host. IPv4 only. Results follow Winsock: a failed
// call answers SOCKET_ERROR (or INVALID_SOCKET, or null) and WSAGetLastError gives its WSA error
// number. Sending never raises a signal: a send to a closed peer is an error result.
#pragma once

#include "platform/types.h"

#include <cstdint>

// The original platform's u_short and u_long are 16 and 32 bits wide; the host's C library has
// its own (wider) u_long, so the fixed-width types stand in their place here.

constexpr SOCKET INVALID_SOCKET = ~static_cast<SOCKET>(0);
constexpr int SOCKET_ERROR = -1;

constexpr int AF_INET = 2;
constexpr int SOCK_STREAM = 1;
constexpr int SOCK_DGRAM = 2;
constexpr int IPPROTO_TCP = 6;
constexpr int IPPROTO_UDP = 17;
constexpr uint32_t INADDR_ANY = 0x00000000;
constexpr uint32_t INADDR_LOOPBACK = 0x7F000001;

// Flags of send, recv and sendto.
constexpr int MSG_OOB = 0x1;
constexpr int MSG_PEEK = 0x2;

// ioctlsocket commands.
constexpr long FIONBIO = static_cast<long>(0x8004667Eu);
constexpr long FIONREAD = static_cast<long>(0x4004667Fu);

constexpr WORD MAKEWORD(BYTE low, BYTE high) { return static_cast<WORD>(low | (high << 8)); }

// ---- Error numbers (WSAGetLastError) -----------------------------------------------------------
constexpr int WSAEINTR = 10004;
constexpr int WSAEBADF = 10009;
constexpr int WSAEACCES = 10013;
constexpr int WSAEFAULT = 10014;
constexpr int WSAEINVAL = 10022;
constexpr int WSAEMFILE = 10024;
constexpr int WSAEWOULDBLOCK = 10035;
constexpr int WSAEINPROGRESS = 10036;
constexpr int WSAEALREADY = 10037;
constexpr int WSAENOTSOCK = 10038;
constexpr int WSAEDESTADDRREQ = 10039;
constexpr int WSAEMSGSIZE = 10040;
constexpr int WSAEPROTOTYPE = 10041;
constexpr int WSAENOPROTOOPT = 10042;
constexpr int WSAEPROTONOSUPPORT = 10043;
constexpr int WSAESOCKTNOSUPPORT = 10044;
constexpr int WSAEOPNOTSUPP = 10045;
constexpr int WSAEPFNOSUPPORT = 10046;
constexpr int WSAEAFNOSUPPORT = 10047;
constexpr int WSAEADDRINUSE = 10048;
constexpr int WSAEADDRNOTAVAIL = 10049;
constexpr int WSAENETDOWN = 10050;
constexpr int WSAENETUNREACH = 10051;
constexpr int WSAENETRESET = 10052;
constexpr int WSAECONNABORTED = 10053;
constexpr int WSAECONNRESET = 10054;
constexpr int WSAENOBUFS = 10055;
constexpr int WSAEISCONN = 10056;
constexpr int WSAENOTCONN = 10057;
constexpr int WSAESHUTDOWN = 10058;
constexpr int WSAETOOMANYREFS = 10059;
constexpr int WSAETIMEDOUT = 10060;
constexpr int WSAECONNREFUSED = 10061;
constexpr int WSAELOOP = 10062;
constexpr int WSAENAMETOOLONG = 10063;
constexpr int WSAEHOSTDOWN = 10064;
constexpr int WSAEHOSTUNREACH = 10065;
constexpr int WSASYSNOTREADY = 10091;
constexpr int WSAVERNOTSUPPORTED = 10092;
constexpr int WSANOTINITIALISED = 10093;
constexpr int WSAHOST_NOT_FOUND = 11001;
constexpr int WSATRY_AGAIN = 11002;
constexpr int WSANO_RECOVERY = 11003;
constexpr int WSANO_DATA = 11004;

// ---- Records -----------------------------------------------------------------------------------
// Addresses and ports inside these records are in network byte order.
struct in_addr {
    uint32_t s_addr;
};

struct sockaddr {
    uint16_t sa_family;
    char sa_data[14];
};

// 16 bytes, as on the wire of the original platform's calls: family, port, address, 8 zero bytes.
struct sockaddr_in {
    short sin_family;
    uint16_t sin_port;
    in_addr sin_addr;
    char sin_zero[8];
};
static_assert(sizeof(sockaddr_in) == 16 && sizeof(sockaddr) == 16);

using SOCKADDR = sockaddr;
using SOCKADDR_IN = sockaddr_in;

// A resolved host: its official name and its IPv4 addresses (each h_length bytes, network
// order), the list ended by a null pointer. Owned by the stand-in, valid on the calling thread
// until its next gethostbyname.
struct hostent {
    char* h_name;
    char** h_aliases;
    short h_addrtype;
    short h_length;
    char** h_addr_list;
};

struct WSADATA {
    WORD wVersion;
    WORD wHighVersion;
    char szDescription[257];
    char szSystemStatus[129];
    unsigned short iMaxSockets;
    unsigned short iMaxUdpDg;
    char* lpVendorInfo;
};

// ---- Start and end -----------------------------------------------------------------------------
// Starts the service for this caller (version 1.0 or later; 1.1 is the highest offered); 0, or
// WSAVERNOTSUPPORTED. Every other call answers WSANOTINITIALISED until a start-up succeeded.
PLATFORM_API int WSAStartup(WORD versionRequested, WSADATA* data);
// Ends one start-up; the last one closes every socket still open. 0, or SOCKET_ERROR when the
// service was not started.
PLATFORM_API int WSACleanup();
// The error number of the calling thread's last failed call.
PLATFORM_API int WSAGetLastError();
PLATFORM_API void WSASetLastError(int error);

// ---- Sockets -----------------------------------------------------------------------------------
// A new IPv4 socket (SOCK_STREAM or SOCK_DGRAM), or INVALID_SOCKET.
PLATFORM_API SOCKET socket(int family, int type, int protocol);
// Closes the socket; a handle that is not an open socket answers WSAENOTSOCK.
PLATFORM_API int closesocket(SOCKET s);
PLATFORM_API int connect(SOCKET s, const sockaddr* name, int nameLength);
// Binds to a local address; a stream socket may take a port whose old connections linger.
PLATFORM_API int bind(SOCKET s, const sockaddr* name, int nameLength);
// Listens on a bound stream socket (WSAEINVAL when it was never bound).
PLATFORM_API int listen(SOCKET s, int backlog);
// The next waiting connection; like the original platform, the new socket inherits the
// non-blocking mode of the listening one. `address` and `addressLength` may both be null.
PLATFORM_API SOCKET accept(SOCKET s, sockaddr* address, int* addressLength);
// The bound local address (WSAEINVAL when the socket is not bound yet).
PLATFORM_API int getsockname(SOCKET s, sockaddr* name, int* nameLength);
// Bytes sent, or SOCKET_ERROR.
PLATFORM_API int send(SOCKET s, const char* data, int length, int flags);
// Bytes received, 0 when the peer closed the connection, or SOCKET_ERROR. A datagram larger
// than the buffer fills it and answers WSAEMSGSIZE; an unbound datagram socket answers WSAEINVAL.
PLATFORM_API int recv(SOCKET s, char* buffer, int length, int flags);
PLATFORM_API int sendto(SOCKET s, const char* data, int length, int flags, const sockaddr* to, int toLength);
// FIONBIO: *argument non-zero makes the socket non-blocking. FIONREAD: *argument receives the
// number of bytes a receive can take at once without waiting.
PLATFORM_API int ioctlsocket(SOCKET s, long command, uint32_t* argument);

// ---- Names and byte order ----------------------------------------------------------------------
// Resolves a host name or a dotted IPv4 address; null when it does not resolve (the error is
// WSAHOST_NOT_FOUND or WSATRY_AGAIN). "localhost" and names under it are the loopback address and
// names under "invalid" never resolve, both answered without asking any name server; a null or
// empty name is the local host.
PLATFORM_API hostent* gethostbyname(const char* name);

PLATFORM_API uint16_t htons(uint16_t value);
PLATFORM_API uint16_t ntohs(uint16_t value);
PLATFORM_API uint32_t htonl(uint32_t value);
PLATFORM_API uint32_t ntohl(uint32_t value);
