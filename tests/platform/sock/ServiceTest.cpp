// The stand-in's start-up and clean-up, socket handles, name resolution and byte order.
#include "Loopback.h"

#include <cstring>
#include <string>

using looptest::address;
using looptest::asName;

namespace {

// Ends every start-up that is in force (the library may hold one) and restores them afterwards.
class Stopped : public testing::Test {
protected:
    // Each successful WSACleanup ends one start-up, and the first failure shows that none is left.
    // With two in force the loop succeeds twice, fails on the third call and leaves held at 2.
    void SetUp() override
    {
        while (WSACleanup() == 0)
            ++held;
    }
    // Tests may end with start-ups of their own, as VersionNegotiation does with two. These are
    // drained first, so that exactly the held number is in force afterwards.
    void TearDown() override
    {
        while (WSACleanup() == 0) { }
        WSADATA data;
        for (int i = 0; i < held; ++i)
            WSAStartup(MAKEWORD(1, 1), &data);
    }

private:
    int held = 0;
};

TEST_F(Stopped, EveryCallNeedsAStartUp)
{
    EXPECT_EQ(socket(AF_INET, SOCK_STREAM, 0), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
    EXPECT_EQ(gethostbyname("localhost"), nullptr);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
    // A clean-up without a start-up fails as well, which is what ends the loops in SetUp and
    // TearDown.
    EXPECT_EQ(WSACleanup(), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSANOTINITIALISED);
}

TEST_F(Stopped, VersionNegotiation)
{
    WSADATA data;
    EXPECT_EQ(WSAStartup(MAKEWORD(0, 9), &data), WSAVERNOTSUPPORTED);
    // The refused start-up must not count as one: sockets are still unavailable.
    EXPECT_EQ(socket(AF_INET, SOCK_STREAM, 0), INVALID_SOCKET);

    // A request above the supported version is answered with the highest one, so 2.2 becomes 1.1,
    // while a lower supported request such as 1.0 is granted as asked.
    ASSERT_EQ(WSAStartup(MAKEWORD(2, 2), &data), 0);
    EXPECT_EQ(data.wVersion, MAKEWORD(1, 1));
    EXPECT_EQ(data.wHighVersion, MAKEWORD(1, 1));
    ASSERT_EQ(WSAStartup(MAKEWORD(1, 0), &data), 0);
    EXPECT_EQ(data.wVersion, MAKEWORD(1, 0));
}

// Start-ups are counted: two are made, the first clean-up leaves one and the socket still works,
// the second leaves none and the socket is closed.
TEST_F(Stopped, LastCleanUpClosesOpenSockets)
{
    WSADATA data;
    ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
    ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
    SOCKET s = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_NE(s, INVALID_SOCKET);
    ASSERT_EQ(WSACleanup(), 0);
    uint32_t on = 1;
    EXPECT_EQ(ioctlsocket(s, FIONBIO, &on), 0) << "one start-up is still in force";
    ASSERT_EQ(WSACleanup(), 0);
    // Started again so that closesocket gets as far as looking up the handle. Without it the error
    // would be WSANOTINITIALISED and say nothing about the socket.
    ASSERT_EQ(WSAStartup(MAKEWORD(1, 1), &data), 0);
    EXPECT_EQ(closesocket(s), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
}

class Service : public looptest::Sockets { };

TEST_F(Service, HandlesAreNeverZeroAndNeverReused)
{
    SOCKET first = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_NE(first, INVALID_SOCKET);
    EXPECT_NE(first, 0u);
    EXPECT_EQ(closesocket(first), 0);
    // Closing twice is an error result, and the stale handle must not match the socket created
    // next.
    EXPECT_EQ(closesocket(first), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
    SOCKET second = socket(AF_INET, SOCK_STREAM, 0);
    EXPECT_NE(second, first);
    EXPECT_EQ(closesocket(0), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
    closesocket(second);
}

TEST_F(Service, RefusesOtherFamiliesAndTypes)
{
    EXPECT_EQ(socket(23, SOCK_STREAM, 0), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSAEAFNOSUPPORT);
    EXPECT_EQ(socket(AF_INET, 5, 0), INVALID_SOCKET);
    EXPECT_EQ(WSAGetLastError(), WSAESOCKTNOSUPPORT);
}

TEST_F(Service, ResolvesNamesWithoutAskingANameServer)
{
    struct Case {
        const char* name;
        uint32_t address;  // host order; 0 when the name must not resolve
        const char* official;
    } cases[] = {
        {"localhost", INADDR_LOOPBACK, "localhost"},
        {"LocalHost.", INADDR_LOOPBACK, "LocalHost"},
        {"game.localhost", INADDR_LOOPBACK, "game.localhost"},
        {"127.0.0.5", 0x7F000005, "127.0.0.5"},
        {"no-such-host.invalid", 0, nullptr},
        {"invalid", 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hostent* host = gethostbyname(c.name);
        // The unresolvable names carry address 0 and a null official name, so they must leave the
        // loop body before the checks on host.
        if (!c.address) {
            EXPECT_EQ(host, nullptr);
            EXPECT_EQ(WSAGetLastError(), WSAHOST_NOT_FOUND);
            continue;
        }
        ASSERT_NE(host, nullptr);
        // The official name keeps the letter case of the query but loses a trailing dot:
        // "LocalHost." gives "LocalHost".
        EXPECT_STREQ(host->h_name, c.official);
        EXPECT_EQ(host->h_addrtype, AF_INET);
        EXPECT_EQ(host->h_length, 4);
        ASSERT_NE(host->h_addr_list[0], nullptr);
        uint32_t first;
        // The list holds char pointers with no promised alignment for a uint32_t, so the four
        // bytes are copied out.
        std::memcpy(&first, host->h_addr_list[0], 4);
        EXPECT_EQ(ntohl(first), c.address);
        EXPECT_EQ(host->h_aliases[0], nullptr);
    }
}

TEST_F(Service, EmptyOrNullNameIsTheLocalHost)
{
    // The cast gives both elements the type const char*; a bare nullptr beside "" would leave the
    // list without a common type.
    for (const char* name : {static_cast<const char*>(nullptr), ""}) {
        hostent* host = gethostbyname(name);
        ASSERT_NE(host, nullptr);
        uint32_t first;
        std::memcpy(&first, host->h_addr_list[0], 4);
        EXPECT_EQ(ntohl(first), INADDR_LOOPBACK);
    }
}

// Uses no fixture, as the byte order functions need no start-up. Looking at single bytes makes the
// check independent of the host's own order.
TEST(ByteOrder, NetworkOrderIsBigEndian)
{
    uint16_t port = htons(0x1234);
    uint32_t addr = htonl(0x7F000001);
    const auto* p = reinterpret_cast<const unsigned char*>(&port);
    const auto* a = reinterpret_cast<const unsigned char*>(&addr);
    EXPECT_EQ(p[0], 0x12);
    EXPECT_EQ(p[1], 0x34);
    EXPECT_EQ(a[0], 0x7F);
    EXPECT_EQ(a[3], 0x01);
    EXPECT_EQ(ntohs(port), 0x1234);
    EXPECT_EQ(ntohl(addr), 0x7F000001u);
}

}  // namespace
