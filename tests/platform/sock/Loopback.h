// Helpers of the stand-in's tests: a fixture that starts Windows Sockets around each test and
// small loopback arrangements built from the stand-in's own calls.
#pragma once

#include "platform/winsock.h"

#include <gtest/gtest.h>

namespace looptest {

inline sockaddr_in address(uint32_t hostOrderAddress, uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(hostOrderAddress);
    return a;
}

inline const sockaddr* asName(const sockaddr_in& a) { return reinterpret_cast<const sockaddr*>(&a); }

// The local port a socket is bound to, host order (0 when it cannot be read).
inline uint16_t portOf(SOCKET s)
{
    sockaddr_in a{};
    int length = sizeof a;
    if (getsockname(s, reinterpret_cast<sockaddr*>(&a), &length) != 0)
        return 0;
    return ntohs(a.sin_port);
}

class Sockets : public testing::Test {
protected:
    void SetUp() override
    {
        WSADATA data;
        ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
    }
    void TearDown() override { WSACleanup(); }

    // A stream socket listening on 127.0.0.1 at a port the system chose.
    SOCKET listening(uint16_t* port)
    {
        SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in local = address(INADDR_LOOPBACK, 0);
        EXPECT_EQ(bind(s, asName(local), sizeof local), 0);
        EXPECT_EQ(listen(s, 1), 0);
        *port = portOf(s);
        return s;
    }

    SOCKET connected(uint16_t port)
    {
        SOCKET s = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in peer = address(INADDR_LOOPBACK, port);
        EXPECT_EQ(connect(s, asName(peer), sizeof peer), 0) << WSAGetLastError();
        return s;
    }

    // A connected pair over loopback: `client` and the server's accepted `server`.
    void pair(SOCKET* client, SOCKET* server)
    {
        uint16_t port = 0;
        SOCKET listener = listening(&port);
        *client = connected(port);
        *server = accept(listener, nullptr, nullptr);
        EXPECT_NE(*server, INVALID_SOCKET);
        closesocket(listener);
    }

    SOCKET datagram(uint32_t hostOrderAddress, uint16_t port)
    {
        SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in local = address(hostOrderAddress, port);
        EXPECT_EQ(bind(s, asName(local), sizeof local), 0);
        return s;
    }
};

}  // namespace looptest
