// The stand-in's stream sockets over loopback: connecting, accepting, the data path, the
// original platform's answers where the host differs, and closed or reset peers.
#include "Loopback.h"

#include <chrono>
#include <functional>
#include <string>
#include <thread>

using looptest::address;
using looptest::asName;
using looptest::portOf;

namespace {

class StreamSockets : public looptest::Sockets { };

// Runs in one thread: the listener's backlog lets connect finish before accept is called.
TEST_F(StreamSockets, ConnectAcceptAndExchangeBothWays)
{
    uint16_t port = 0;
    SOCKET listener = listening(&port);
    ASSERT_NE(port, 0);
    SOCKET client = connected(port);

    sockaddr_in from{};
    // Goes in as the room available and comes back as the size of the address written, 16 bytes
    // for a sockaddr_in.
    int length = sizeof from;
    SOCKET server = accept(listener, reinterpret_cast<sockaddr*>(&from), &length);
    ASSERT_NE(server, INVALID_SOCKET);
    EXPECT_NE(server, 0u);
    EXPECT_EQ(length, 16);
    EXPECT_EQ(from.sin_family, AF_INET);
    EXPECT_EQ(ntohl(from.sin_addr.s_addr), INADDR_LOOPBACK);
    // The client was never bound explicitly; connect gave it a port, and both ends must report the
    // same one.
    EXPECT_EQ(ntohs(from.sin_port), portOf(client));

    EXPECT_EQ(send(client, "ping", 4, 0), 4);
    char buffer[16] = {};
    EXPECT_EQ(recv(server, buffer, sizeof buffer, 0), 4);
    EXPECT_EQ(std::string(buffer, 4), "ping");
    EXPECT_EQ(send(server, "pong!", 5, 0), 5);
    EXPECT_EQ(recv(client, buffer, sizeof buffer, 0), 5);
    EXPECT_EQ(std::string(buffer, 5), "pong!");

    for (SOCKET s : {client, server, listener})
        EXPECT_EQ(closesocket(s), 0);
}

// One socket serves the whole test. Each call is refused and must leave it unbound and
// unconnected, since the later expectations build on that state.
TEST_F(StreamSockets, AnswersAsTheOriginalPlatformWhereTheHostDiffers)
{
    SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in name{};
    int length = sizeof name;
    // The socket has no local address yet, which is an error here and not an all-zero name. For
    // the same reason listen fails below without binding by itself.
    EXPECT_EQ(getsockname(s, reinterpret_cast<sockaddr*>(&name), &length), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
    EXPECT_EQ(listen(s, 1), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
    char byte;
    EXPECT_EQ(recv(s, &byte, 1, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTCONN);

    sockaddr_in wildcard = address(INADDR_ANY, 80);
    EXPECT_EQ(connect(s, asName(wildcard), sizeof wildcard), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEADDRNOTAVAIL);

    // An address that is not this machine's: only bound, never a destination.
    sockaddr_in foreign = address(0xC0000201, 0);
    EXPECT_EQ(bind(s, asName(foreign), sizeof foreign), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEADDRNOTAVAIL);
    closesocket(s);
}

// Uses one address twice: while the listener holds the port, binding to it fails as busy; once the
// listener is closed, connecting to it is refused.
TEST_F(StreamSockets, RefusedConnectAndBusyPort)
{
    uint16_t port = 0;
    SOCKET listener = listening(&port);

    SOCKET second = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in same = address(INADDR_LOOPBACK, port);
    EXPECT_EQ(bind(second, asName(same), sizeof same), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEADDRINUSE);
    closesocket(second);
    // Has to come before the connect below, which would otherwise succeed against the listener's
    // backlog.
    closesocket(listener);

    SOCKET client = socket(AF_INET, SOCK_STREAM, 0);
    EXPECT_EQ(connect(client, asName(same), sizeof same), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAECONNREFUSED);
    closesocket(client);
}

TEST_F(StreamSockets, AcceptedSocketInheritsNonBlockingMode)
{
    uint16_t port = 0;
    SOCKET listener = listening(&port);
    uint32_t on = 1;
    ASSERT_EQ(ioctlsocket(listener, FIONBIO, &on), 0);
    // Nobody has connected yet, so a non-blocking accept answers at once; a blocking one would
    // hang the test here.
    EXPECT_EQ(accept(listener, nullptr, nullptr), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);

    SOCKET client = connected(port);
    // Does not need to wait although the listener is non-blocking, because connected() returned
    // only after the connection was made.
    SOCKET server = accept(listener, nullptr, nullptr);
    ASSERT_NE(server, INVALID_SOCKET);
    char byte;
    // Shows the inherited mode: the client has sent nothing, so a blocking socket would wait here
    // for ever.
    EXPECT_EQ(recv(server, &byte, 1, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);

    // Back to blocking, so that the recv below waits for the byte and does not depend on how soon
    // it arrives.
    uint32_t off = 0;
    ASSERT_EQ(ioctlsocket(server, FIONBIO, &off), 0);
    EXPECT_EQ(send(client, "x", 1, 0), 1);
    EXPECT_EQ(recv(server, &byte, 1, 0), 1);
    EXPECT_EQ(byte, 'x');
    for (SOCKET s : {client, server, listener})
        closesocket(s);
}

TEST_F(StreamSockets, ClosedPeerReadsAsEndAndResetPeerAsError)
{
    SOCKET client, server;
    pair(&client, &server);
    // Nothing was sent to the server, so it closes with no unread data and the client sees an
    // orderly end, a result of 0.
    closesocket(server);
    char buffer[8];
    EXPECT_EQ(recv(client, buffer, sizeof buffer, 0), 0);
    closesocket(client);

    // Closing with unread data makes the host reset the connection.
    pair(&client, &server);
    ASSERT_EQ(send(client, "unread", 6, 0), 6);
    // Gives the six bytes time to reach the server's side. If it closed before they came, there
    // would be no unread data at that moment.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    closesocket(server);
    // Gives the reset time to reach the client before it reads.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(recv(client, buffer, sizeof buffer, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAECONNRESET);
    // Sending on the dead connection is an error result, not a signal that ends the process.
    for (int i = 0; i < 3; ++i) {
        // Repeated because the error must stay the same on later sends, not just on the first
        // after the reset.
        EXPECT_EQ(send(client, "more", 4, 0), SOCKET_ERROR);
        EXPECT_EQ(WSAGetLastError(), WSAECONNRESET);
    }
    closesocket(client);
}

// Runs a table of calls that each break one rule, on a connected pair, so that a missing
// connection cannot be the reason for the refusal.
TEST_F(StreamSockets, RejectsBadArguments)
{
    SOCKET client, server;
    pair(&client, &server);
    char buffer[4] = {};
    // No connection to this address is expected: the case that uses it passes a length of 8, short
    // of the 16 bytes of a sockaddr_in.
    sockaddr_in target = address(INADDR_LOOPBACK, 1);
    struct Case {
        const char* what;
        // The lambdas capture by reference, so they use the sockets and buffer of this test and
        // must not outlive it.
        std::function<int()> call;
        int error;
    } cases[] = {
        {"negative length", [&] { return send(client, buffer, -1, 0); }, WSAEFAULT},
        {"null buffer", [&] { return recv(client, nullptr, 4, 0); }, WSAEFAULT},
        {"unknown flag", [&] { return send(client, buffer, 1, 0x40); }, WSAEOPNOTSUPP},
        {"unknown ioctl", [&] { return ioctlsocket(client, 0x1234, nullptr); }, WSAEINVAL},
        {"ioctl without argument", [&] { return ioctlsocket(client, FIONBIO, nullptr); }, WSAEFAULT},
        {"short address", [&] { return connect(client, asName(target), 8); }, WSAEFAULT},
        {"not a socket", [&] { return send(0, buffer, 1, 0); }, WSAENOTSOCK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the code of the previous case. The first two both expect WSAEFAULT, so a second
        // call that failed without setting an error would otherwise pass.
        WSASetLastError(0);
        EXPECT_EQ(c.call(), SOCKET_ERROR);
        EXPECT_EQ(WSAGetLastError(), c.error);
    }
    closesocket(client);
    closesocket(server);
}

}  // namespace
