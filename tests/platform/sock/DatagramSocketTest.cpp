// The stand-in's datagram sockets over loopback: delivery, truncation, implicit binding by a
// send, and the answers of the original platform for unbound sockets and wildcard targets.
#include "Loopback.h"

#include <string>

using looptest::address;
using looptest::asName;
using looptest::portOf;

namespace {

class DatagramSockets : public looptest::Sockets { };

TEST_F(DatagramSockets, DeliversAndReportsTruncation)
{
    SOCKET receiver = datagram(INADDR_LOOPBACK, 0);
    uint16_t port = portOf(receiver);
    ASSERT_NE(port, 0);
    SOCKET sender = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to = address(INADDR_LOOPBACK, port);

    ASSERT_EQ(sendto(sender, "hello", 5, 0, asName(to), sizeof to), 5);
    // The send bound the sender implicitly, to a port of the system's choosing.
    EXPECT_NE(portOf(sender), 0);
    char buffer[16] = {};
    EXPECT_EQ(recv(receiver, buffer, sizeof buffer, 0), 5);
    EXPECT_EQ(std::string(buffer, 5), "hello");

    ASSERT_EQ(sendto(sender, "0123456789", 10, 0, asName(to), sizeof to), 10);
    char small[4] = {};
    EXPECT_EQ(recv(receiver, small, sizeof small, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEMSGSIZE);
    EXPECT_EQ(std::string(small, 4), "0123");

    // The rest of a truncated datagram is gone; an empty one arrives as 0 bytes.
    ASSERT_EQ(sendto(sender, "", 0, 0, asName(to), sizeof to), 0);
    EXPECT_EQ(recv(receiver, buffer, sizeof buffer, 0), 0);
    closesocket(sender);
    closesocket(receiver);
}

TEST_F(DatagramSockets, UnboundSocketCannotReceive)
{
    // The host would wait for ever here; the original platform answers at once.
    SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
    char buffer[4];
    EXPECT_EQ(recv(s, buffer, sizeof buffer, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEINVAL);
    closesocket(s);
}

TEST_F(DatagramSockets, NonBlockingReceiveWithNothingWaiting)
{
    SOCKET s = datagram(INADDR_LOOPBACK, 0);
    uint32_t on = 1;
    ASSERT_EQ(ioctlsocket(s, FIONBIO, &on), 0);
    char buffer[4];
    EXPECT_EQ(recv(s, buffer, sizeof buffer, 0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEWOULDBLOCK);
    closesocket(s);
}

TEST_F(DatagramSockets, WildcardIsNoDestination)
{
    SOCKET s = datagram(INADDR_ANY, 0);
    sockaddr_in wildcard = address(INADDR_ANY, portOf(s));
    EXPECT_EQ(sendto(s, "x", 1, 0, asName(wildcard), sizeof wildcard), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEADDRNOTAVAIL);
    sockaddr_in noPort = address(INADDR_LOOPBACK, 0);
    EXPECT_EQ(sendto(s, "x", 1, 0, asName(noPort), sizeof noPort), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEADDRNOTAVAIL);
    closesocket(s);
}

TEST_F(DatagramSockets, BindToForeignAddressFailsWithoutTraffic)
{
    SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in foreign = address(0xC0000201, 7000);  // TEST-NET-1: bound, never sent to
    EXPECT_EQ(bind(s, asName(foreign), sizeof foreign), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAEADDRNOTAVAIL);
    EXPECT_EQ(portOf(s), 0);
    closesocket(s);
}

}  // namespace
