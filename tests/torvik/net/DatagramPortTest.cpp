// Datagram ports over loopback against an independent POSIX peer: binding on first use, the
// port the system chooses, the destination forms, failed binds, truncation and non-blocking
// receives. The one foreign address (TEST-NET-1) is only ever bound to, never sent to.
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <string>

#include "NetLog.h"
#include "Peer.h"
#include "net/SocketDatagramPort.h"

namespace {

// Drives a SocketDatagramPort against plain UDP sockets on loopback and checks returned values,
// lastResult and the warning log. A port starts unbound, and its first send or receive binds it,
// so the order of calls matters throughout. Several tests make a non-blocking receive first, just
// to get the bind without waiting for data. One port number serves both sides: the port sends from
// it and to it, and setDestination changes only the address. A destination set before the first
// use is also the address that gets bound.
constexpr unsigned long loopback = 0x7F000001;

class DatagramPorts : public testing::Test {
protected:
    void SetUp() override { netlog::logWarnings(); }

    static SocketDatagramPort* make(unsigned short port, unsigned long address)
    {
        // The cast reaches address(), which the tests need to see the stored record. It is not
        // checked at run time and holds only while newDatagramPort makes objects of this class.
        return static_cast<SocketDatagramPort*>(newDatagramPort(port, address));
    }
    // The record is in network order; converting here lets the tests compare with plain literals
    // such as 0x7F000003.
    static uint32_t destinationOf(SocketDatagramPort* p) { return ntohl(p->address().sin_addr.s_addr); }
    static uint16_t portOf(SocketDatagramPort* p) { return ntohs(p->address().sin_port); }
};

TEST_F(DatagramPorts, BindsOnFirstUseToAPortTheSystemChooses)
{
    SocketDatagramPort* port = make(0, loopback);
    ASSERT_NE(port, nullptr);
    EXPECT_STREQ(port->getTypeName(), "DatagramPort");
    EXPECT_EQ(port->getPort(), 0);
    // Has to come before the first receive, which would otherwise bind the port and then wait for
    // a datagram nobody sends.
    ASSERT_EQ(port->setBlocking(false), 0);

    char buffer[16];
    EXPECT_EQ(port->receive(buffer, sizeof buffer), -1);
    // The -1 of the receive does not show here: lastResult is 0 although nothing was read, while a
    // send whose bind fails leaves -1.
    EXPECT_EQ(port->lastResult(), 0);
    EXPECT_EQ(
        netlog::count(
            "10035 Warning: The socket is marked as nonblocking and the receive operation would block."),
        1);
    uint16_t chosen = port->getPort();
    ASSERT_NE(chosen, 0) << "the first receive bound the port";

    peer::Datagrams other;
    ASSERT_TRUE(other.sendTo(chosen, "tick"));
    ASSERT_EQ(port->setBlocking(true), 0);
    EXPECT_EQ(port->receive(buffer, sizeof buffer), 4);
    EXPECT_EQ(std::string(buffer, 4), "tick");

    // From now on it sends to the chosen port at its destination: here, itself.
    EXPECT_EQ(port->setDestination("localhost"), 0);
    EXPECT_EQ(port->send("tock", 4), 4);
    EXPECT_EQ(port->receive(buffer, sizeof buffer), 4);
    EXPECT_EQ(std::string(buffer, 4), "tock");
    EXPECT_EQ(port->release(), 0);
}

TEST_F(DatagramPorts, SendsToTheSamePortAtANamedDestination)
{
    // A second loopback address lets two sockets on one machine hold the same port number, which
    // the shared port needs.
    peer::Datagrams remote("127.0.0.2", 0);
    if (!remote.bound())
        GTEST_SKIP() << "127.0.0.2 is not usable here";
    uint16_t shared = remote.port();
    SocketDatagramPort* port = make(shared, loopback);
    ASSERT_NE(port, nullptr);
    port->setBlocking(false);
    char buffer[8];
    port->receive(buffer, sizeof buffer);  // binds 127.0.0.1 at the shared port
    EXPECT_EQ(port->getPort(), shared);

    port->setDestination("127.0.0.2");
    EXPECT_EQ(port->send("over", 4), 4);
    std::string got;
    uint16_t from = 0;
    ASSERT_TRUE(remote.receive(&got, &from));
    EXPECT_EQ(got, "over");
    EXPECT_EQ(from, shared) << "one port number on both sides";

    ASSERT_TRUE(remote.sendTo(shared, "back", "127.0.0.1"));
    port->setBlocking(true);
    EXPECT_EQ(port->receive(buffer, sizeof buffer), 4);
    EXPECT_EQ(std::string(buffer, 4), "back");
    port->release();
}

TEST_F(DatagramPorts, DestinationForms)
{
    // This test neither sends nor receives, so port 7000 is never bound and may be in use
    // elsewhere.
    SocketDatagramPort* port = make(7000, 0);
    ASSERT_NE(port, nullptr);
    // Each of the four numbers keeps only its low byte: 260 is 0x104 and gives 4, -1 gives 0xFF
    // and 256 gives 0, so "-1, 256, 0, 7" becomes 0xFF000007. The null needs its cast to select
    // the overload that takes a name.
    struct Case {
        const char* what;
        // The lambdas capture the port, so a plain function pointer could not hold them.
        std::function<int()> set;
        uint32_t address;  // host order
    } cases[] = {
        {"1, 2, 3, 260", [&] { return port->setDestination(1, 2, 3, 260); }, 0x01020304},
        {"-1, 256, 0, 7", [&] { return port->setDestination(-1, 256, 0, 7); }, 0xFF000007},
        {"number", [&] { return port->setDestination(0x0A0B0C0Dul); }, 0x0A0B0C0D},
        {"dotted name", [&] { return port->setDestination("127.0.0.3"); }, 0x7F000003},
        {"unresolvable name", [&] { return port->setDestination("no-such-host.invalid"); }, loopback},
        {"null name", [&] { return port->setDestination(static_cast<const char*>(nullptr)); }, loopback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.set(), 0);
        EXPECT_EQ(destinationOf(port), c.address);
        EXPECT_EQ(portOf(port), 7000);
    }
    EXPECT_EQ(port->getPort(), 7000);
    port->release();
}

TEST_F(DatagramPorts, BindToAForeignDestinationFailsOnceAndSendsNothing)
{
    SocketDatagramPort* port = make(7000, 0);
    ASSERT_NE(port, nullptr);
    port->setDestination(192, 0, 2, 1);  // not this machine's: the bind below fails
    EXPECT_EQ(port->send("never", 5), -1);
    EXPECT_EQ(port->lastResult(), -1);
    EXPECT_EQ(netlog::count("10049 Warning: "), 1);

    // No second bind: the unbound socket answers a receive at once, and the port is unchanged.
    port->setBlocking(false);
    char buffer[4];
    EXPECT_EQ(port->receive(buffer, sizeof buffer), -1);
    // Back to 0 although the receive failed: the -1 belonged to the bind, which is not tried
    // again.
    EXPECT_EQ(port->lastResult(), 0);
    // Still 1, which proves that the receive made no second attempt to bind.
    EXPECT_EQ(netlog::count("10049 Warning: "), 1);
    EXPECT_EQ(netlog::count("10022 Warning: The socket has not been bound with bind."), 1);
    EXPECT_EQ(port->getPort(), 7000);
    port->release();
}

TEST_F(DatagramPorts, AfterAFailedBindSendsGoOutFromAnEphemeralPort)
{
    peer::Datagrams remote;  // holds 127.0.0.1 at its port, so our bind there fails
    ASSERT_TRUE(remote.bound());
    SocketDatagramPort* port = make(remote.port(), 0);
    ASSERT_NE(port, nullptr);
    port->setDestination(loopback);
    // The send that triggers the failing bind is given up, so "first" never reaches the remote;
    // the loop below gets "second" as its first datagram.
    EXPECT_EQ(port->send("first", 5), -1);
    EXPECT_EQ(netlog::count("10048 Warning: "), 1);

    // With no further bind, the system gives the socket a port of its own choice when it first
    // sends. The sender's port is therefore neither 0 nor the one the remote holds.
    for (const char* text : {"second", "third"}) {
        EXPECT_EQ(port->send(text, static_cast<int>(std::strlen(text))), static_cast<int>(std::strlen(text)));
        std::string got;
        uint16_t from = 0;
        ASSERT_TRUE(remote.receive(&got, &from));
        EXPECT_EQ(got, text);
        EXPECT_NE(from, remote.port());
        EXPECT_NE(from, 0);
    }
    EXPECT_EQ(netlog::count("10048 Warning: "), 1) << "a failed bind is reported once";
    EXPECT_EQ(port->getPort(), remote.port()) << "the configured port stays";
    port->release();
}

TEST_F(DatagramPorts, SendBeforeAnyDestinationIsRefused)
{
    SocketDatagramPort* port = make(0, loopback);
    ASSERT_NE(port, nullptr);
    EXPECT_EQ(port->send("lost", 4), -1);
    EXPECT_EQ(netlog::count("10039 Warning: "), 1);
    // Binding comes before the destination is looked at, so even a refused send leaves the port
    // with a number.
    EXPECT_NE(port->getPort(), 0) << "the send still bound the port";
    // Nothing went to the port's own address either.
    port->setBlocking(false);
    char buffer[8];
    EXPECT_EQ(port->receive(buffer, sizeof buffer), -1);
    EXPECT_EQ(netlog::count("10035 Warning: "), 1);
    port->release();
}

TEST_F(DatagramPorts, TruncatedDatagramIsAWarningAndMinusOne)
{
    SocketDatagramPort* port = make(0, loopback);
    ASSERT_NE(port, nullptr);
    port->setBlocking(false);
    char small[4] = {};
    // Nothing is expected to arrive; the call binds the port, so that getPort below gives a number
    // to send to.
    port->receive(small, sizeof small);
    peer::Datagrams other;
    ASSERT_TRUE(other.sendTo(port->getPort(), "0123456789"));
    port->setBlocking(true);
    EXPECT_EQ(port->receive(small, sizeof small), -1);
    // The buffer is filled with the first four of the ten bytes although the result is -1, so a
    // caller must not take -1 to mean that the buffer is unchanged.
    EXPECT_EQ(std::string(small, 4), "0123");
    EXPECT_EQ(
        netlog::count("10040 Warning: The datagram was too large to fit into the specified buffer and was "
                      "truncated."),
        1);
    port->release();
}

}  // namespace
