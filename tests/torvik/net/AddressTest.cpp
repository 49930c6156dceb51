// The Winsock error texts and the address records shared by connections and datagram ports.
#include <cstring>
#include <gtest/gtest.h>
#include <string>

#include "net/Address.h"
#include "net/Winsock.h"

namespace {

// Checks the helpers that connections and datagram ports rest on: the text for a Winsock error
// code, the making of a sockaddr_in from a number or a host name, and the replacement of a name in
// the caller's buffer by its official form. The tests call the functions directly and compare
// results row by row or byte by byte. The thread's last error is the only state they set up
// beforehand.
TEST(WinsockErrorText, TableAndEverythingElseEmpty)
{
    // Each text ends with its own newline. The last five codes have no text and must give an empty
    // string, because EXPECT_STREQ fails when only one side is null.
    struct Case {
        int code;
        const char* text;
    } cases[] = {
        {10004, "The (blocking) call was canceled using WSACancelBlockingCall.\n"},
        {10022, "The socket has not been bound with bind.\n"},
        {10035, "The socket is marked as nonblocking and the receive operation would block.\n"},
        {10036, "A blocking Windows Sockets operation is in progress.\n"},
        {10038, "The descriptor is not a socket.\n"},
        {10040, "The datagram was too large to fit into the specified buffer and was truncated.\n"},
        {10045, "MSG_OOB was specified, but the socket is not of type SOCK_STREAM.\n"},
        {10050, "The Windows Sockets implementation has detected that the network subsystem has failed.\n"},
        {10053, "The virtual circuit was aborted due to timeout or other failure.\n"},
        {10054, "The virtual circuit was reset by the remote side.\n"},
        {10057, "The socket is not connected.\n"},
        {10058,
            "The socket has been shut down; it is not possible to recv on a socket after shutdown has been "
            "invoked with how set to 0 or 2.\n"},
        {10093, "A successful WSAStartup must occur before using this function.\n"},
        {10049, ""},
        {10061, ""},
        {10039, ""},
        {-1, ""},
        {11001, ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(wsaErrorText(c.code), c.text) << c.code;
}

TEST(WinsockErrorText, ZeroStandsForTheLastError)
{
    WSASetLastError(WSAECONNRESET);
    EXPECT_STREQ(wsaErrorText(0), "The virtual circuit was reset by the remote side.\n");
    // This is code 10049, which has no text, so the empty answer also proves that zero looks up
    // the last error afresh on each call.
    WSASetLastError(WSAEADDRNOTAVAIL);
    EXPECT_STREQ(wsaErrorText(0), "");
}

TEST(MakeAddress, FamilyAndNetworkOrder)
{
    sockaddr_in a = makeAddress(0x7F000001, 80);
    unsigned char bytes[16];
    static_assert(sizeof a == sizeof bytes);
    std::memcpy(bytes, &a, sizeof bytes);
    // The family is in the machine's own order (2, 0), the port and address in network order (0,
    // 80 and 127, 0, 0, 1). The eight bytes left out are zero, so the padding must be cleared too.
    const unsigned char expected[16] = {2, 0, 0, 80, 127, 0, 0, 1};
    EXPECT_EQ(std::memcmp(bytes, expected, sizeof bytes), 0);
}

TEST(ResolveAddress, NamesNumbersAndTheLocalHost)
{
    struct Case {
        const char* host;
        uint32_t address;  // host order
    } cases[] = {
        {"localhost", 0x7F000001},
        {"127.0.0.9", 0x7F000009},
        {"no-such-host.invalid", 0x7F000001},  // a name that does not resolve stands for 127.0.0.1
        {"", 0x7F000001},
        {nullptr, 0x7F000001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host ? c.host : "(null)");
        sockaddr_in a = resolveAddress(c.host, 4321);
        EXPECT_EQ(a.sin_family, AF_INET);
        EXPECT_EQ(ntohs(a.sin_port), 4321);
        EXPECT_EQ(ntohl(a.sin_addr.s_addr), c.address);
    }
}

TEST(CanonicalHostName, ResultsAndBufferSizes)
{
    char buffer[128] = "localhost";
    EXPECT_EQ(canonicalHostName(buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "localhost");

    std::strcpy(buffer, "game.localhost.");
    EXPECT_EQ(canonicalHostName(buffer, 15), 0) << "the official name and its zero take 15 bytes";
    EXPECT_STREQ(buffer, "game.localhost");
    // The name has 14 characters, so a size of 14 leaves no room for the terminating zero.
    EXPECT_EQ(canonicalHostName(buffer, 14), -102);
    EXPECT_STREQ(buffer, "game.localhost") << "a name that does not fit leaves the buffer alone";

    std::strcpy(buffer, "no-such-host.invalid");
    EXPECT_EQ(canonicalHostName(buffer, sizeof buffer), -101);
    EXPECT_STREQ(buffer, "no-such-host.invalid");
}

}  // namespace
