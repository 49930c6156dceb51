// Network classes under injected Windows Sockets failures: each failure is a result and a
// warning for the caller, never a crash or a hang.
#include <chrono>
#include <gtest/gtest.h>
#include <iostream>
#include <string>

#include "NetLog.h"
#include "Peer.h"
#include "platform/testing.h"
#include "platform/winsock.h"
#include "torvik/Connection.h"
#include "torvik/DatagramPort.h"

namespace {

// Makes a chosen Windows Sockets call fail and checks how connections and datagram ports pass the
// failure on. A test names the call and the error code with failNext, calls the library, and then
// looks at the result, the stream state and the warning log. The fault is armed just before the
// step it is meant for, since an earlier call of the same name would use it up.
constexpr unsigned long loopback = 0x7F000001;

class SocketFaults : public testing::Test {
protected:
    void SetUp() override { netlog::logWarnings(); }
    // A test that ends early may leave a fault unused, which would then strike in the next test.
    void TearDown() override { platform::testing::clearFaults(); }
};

TEST_F(SocketFaults, FailedBlockingSwitchIsReportedAndAnswered)
{
    peer::Listener listener;
    Connection* connection = newConnection(loopback, listener.port());
    ASSERT_NE(connection, nullptr);
    platform::testing::failNext("ioctlsocket", WSAENETDOWN);
    EXPECT_EQ(connection->setBlocking(false), SOCKET_ERROR);
    EXPECT_EQ(netlog::count("10050 Warning: The Windows Sockets implementation has detected that the network "
                            "subsystem has failed."),
        1);
    connection->release();
}

TEST_F(SocketFaults, NoSocketMeansNoConnectionAndAPortThatCannotBind)
{
    peer::Listener listener;
    platform::testing::failNext("socket", WSAEMFILE);
    EXPECT_EQ(newConnection(loopback, listener.port()), nullptr);
    EXPECT_EQ(listener.accept(100), -1);

    platform::testing::failNext("socket", WSAEMFILE);
    DatagramPort* port = newDatagramPort(0, loopback);
    // The factory does not report the missing socket; the first receive does, as 10038.
    ASSERT_NE(port, nullptr) << "a failed socket call shows only later";
    char buffer[4];
    EXPECT_EQ(port->receive(buffer, sizeof buffer), -1);
    EXPECT_EQ(netlog::count("10038 Warning: The descriptor is not a socket."), 1);
    EXPECT_EQ(port->send("x", 1), -1);
    port->release();
}

TEST_F(SocketFaults, AcceptFailureEndsTheServerWithoutWaiting)
{
    platform::testing::failNext("accept", WSAECONNABORTED);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(newServer(peer::freeTcpPort(), 5), nullptr);
    // A wait of 5 allows retries with a second's sleep each, so a quick return shows that this
    // error is not treated as "no client yet".
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
}

TEST_F(SocketFaults, StreamFailuresEndInputAndOutput)
{
    peer::Listener listener;
    Connection* connection = newConnection(loopback, listener.port());
    ASSERT_NE(connection, nullptr);
    int peerEnd = listener.accept();
    std::iostream* stream = connection->getStream();
    ASSERT_NE(stream, nullptr);

    // Each character written is one send of its own.
    stream->put('a');
    EXPECT_TRUE(stream->good());
    EXPECT_EQ(peer::receive(peerEnd, 1), "a");
    // Armed only after 'a' has gone out. The failure shows at the put itself, without a flush,
    // because nothing is held back in a buffer.
    platform::testing::failNext("send", WSAECONNABORTED);
    stream->put('b');
    EXPECT_TRUE(stream->bad());
    EXPECT_EQ(
        netlog::count("10053 Warning: The virtual circuit was aborted due to timeout or other failure."), 1);

    // Needed before reading: with bad still set, get would return at once and the recv fault would
    // stay unused.
    stream->clear();
    ASSERT_TRUE(peer::sendAll(peerEnd, "data"));
    platform::testing::failNext("recv", WSAENETRESET);
    EXPECT_EQ(stream->get(), std::char_traits<char>::eof());
    EXPECT_EQ(netlog::count("10052 Warning: "), 1);
    // The failed get set eof and fail, which would stop the next one before it reached the socket.
    stream->clear();
    EXPECT_EQ(stream->get(), 'd') << "the data waits behind the failed receive";
    connection->release();
    peer::close(peerEnd);
}

}  // namespace
