// Connections over loopback against an independent POSIX peer: clients by number and by name,
// servers with a client that comes late or never, raw and stream use, and peers that close or
// reset the connection.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

#include "NetLog.h"
#include "Peer.h"
#include "platform/host.h"
#include "torvik/Connection.h"

namespace {

// Drives both ends of real TCP connections over loopback: the library's Connection on one side, a
// plain descriptor from the peer helpers on the other. A test opens a listener or picks a free
// port, makes a client with newConnection or a server with newServer, passes bytes across and
// checks results, stream state and the warning log. Raw calls and stream use exclude each other,
// since getStream switches a connection over. Both ends are given back by hand, with release for
// the connection and peer::close for the descriptor.
constexpr unsigned long loopback = 0x7F000001;

class Connections : public testing::Test {
protected:
    void SetUp() override { netlog::logWarnings(); }

    // A client connected to the peer's listener, and the peer's end of it.
    Connection* clientOf(peer::Listener& listener, int* peerEnd)
    {
        // Connecting and accepting can share one thread, because the system completes the
        // connection in the listener's queue before accept is called. When connecting fails,
        // accept is skipped, as it would have nobody to wait for, and the peer's end is -1.
        Connection* c = newConnection(loopback, listener.port());
        *peerEnd = c ? listener.accept() : -1;
        return c;
    }
};

TEST_F(Connections, ClientByNumberAndByName)
{
    peer::Listener listener;
    ASSERT_NE(listener.port(), 0);
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing; that is why the
        // port comes in as an argument. Each lambda picks the overload for a number or for a name.
        Connection* (*make)(uint16_t port);
    } cases[] = {
        {"number", [](uint16_t port) { return newConnection(loopback, port); }},
        {"name", [](uint16_t port) { return newConnection("localhost", port); }},
        {"unresolvable name", [](uint16_t port) { return newConnection("no-such-host.invalid", port); }},
        {"empty name", [](uint16_t port) { return newConnection("", port); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Connection* connection = c.make(listener.port());
        ASSERT_NE(connection, nullptr);
        int peerEnd = listener.accept();
        ASSERT_GE(peerEnd, 0) << "the connection must reach 127.0.0.1";
        EXPECT_STREQ(connection->getTypeName(), "Connection");
        EXPECT_EQ(connection->getAddress(), loopback);
        EXPECT_EQ(connection->getPort(), listener.port());
        EXPECT_NE(*connection->getSocket(), 0u);

        EXPECT_EQ(connection->send("hello", 5), 5);
        EXPECT_EQ(peer::receive(peerEnd, 5), "hello");
        ASSERT_TRUE(peer::sendAll(peerEnd, "world!"));
        char buffer[16] = {};
        int got = 0;
        // TCP keeps no message boundaries: the six bytes may come as 2 and then 4, so each receive
        // appends behind what is already there. A result of 0 or -1 ends the test, not the loop,
        // or it would spin.
        while (got < 6) {
            int n = connection->receive(buffer + got, sizeof buffer - got);
            ASSERT_GT(n, 0);
            got += n;
        }
        EXPECT_EQ(std::string(buffer, 6), "world!");

        EXPECT_EQ(connection->release(), 0);
        EXPECT_TRUE(peer::seesClose(peerEnd)) << "release closes the socket";
        peer::close(peerEnd);
    }
}

TEST_F(Connections, RefusedConnectGivesNullAndReportsNothing)
{
    uint16_t port = peer::freeTcpPort();
    EXPECT_EQ(newConnection(loopback, port), nullptr);
    EXPECT_EQ(newConnection("localhost", port), nullptr);
    // The caller learns of a refused connection from the null pointer alone; 10061 must not appear
    // in the log.
    EXPECT_EQ(netlog::count("10061"), 0);
}

TEST_F(Connections, ReceiveAfterPeerClosedIsZero)
{
    peer::Listener listener;
    int peerEnd;
    Connection* connection = clientOf(listener, &peerEnd);
    ASSERT_NE(connection, nullptr);
    ASSERT_TRUE(peer::sendAll(peerEnd, "last"));
    peer::close(peerEnd);
    char buffer[8];
    // Bytes sent before the close are still delivered. Only then does receive answer 0, and it
    // keeps doing so on each further call.
    EXPECT_EQ(connection->receive(buffer, sizeof buffer), 4);
    EXPECT_EQ(connection->receive(buffer, sizeof buffer), 0);
    EXPECT_EQ(connection->receive(buffer, sizeof buffer), 0);
    connection->release();
}

TEST_F(Connections, ResetByPeerIsAWarningAndMinusOne)
{
    peer::Listener listener;
    int peerEnd;
    Connection* connection = clientOf(listener, &peerEnd);
    ASSERT_NE(connection, nullptr);
    peer::reset(peerEnd);
    // Gives the reset time to arrive, so the receive meets a connection that is already broken.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    char buffer[8];
    EXPECT_EQ(connection->receive(buffer, sizeof buffer), -1);
    EXPECT_EQ(netlog::count("10054 Warning: The virtual circuit was reset by the remote side."), 1);
    // Sending on the reset connection is a result, never a signal that ends the program.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(connection->send("x", 1), -1);
    // One warning from the receive and one from each of the three sends make 4.
    EXPECT_EQ(netlog::count("10054 Warning: "), 4);
    std::vector<std::string> lines = netlog::lines();
    // The error texts carry their own newline, so a writer that added another would leave an empty
    // line here.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string()), 0) << "each warning is one line";
    EXPECT_EQ(lines.back(), "10054 Warning: The virtual circuit was reset by the remote side.");
    connection->release();
}

TEST_F(Connections, NonBlockingReceiveWithNothingWaiting)
{
    peer::Listener listener;
    int peerEnd;
    Connection* connection = clientOf(listener, &peerEnd);
    ASSERT_NE(connection, nullptr);
    EXPECT_EQ(connection->setBlocking(false), 0);
    char buffer[8];
    EXPECT_EQ(connection->receive(buffer, sizeof buffer), -1);
    EXPECT_EQ(
        netlog::count(
            "10035 Warning: The socket is marked as nonblocking and the receive operation would block."),
        1);
    // Blocking again, the receive below waits for the byte and does not depend on how fast it
    // arrives.
    EXPECT_EQ(connection->setBlocking(true), 0);
    ASSERT_TRUE(peer::sendAll(peerEnd, "z"));
    EXPECT_EQ(connection->receive(buffer, sizeof buffer), 1);
    connection->release();
    peer::close(peerEnd);
}

TEST_F(Connections, StreamBothWaysAndRawCallsRefused)
{
    peer::Listener listener;
    int peerEnd;
    Connection* connection = clientOf(listener, &peerEnd);
    ASSERT_NE(connection, nullptr);
    ASSERT_TRUE(peer::sendAll(peerEnd, "42 tracker\n"));
    // Switched off on purpose: getStream has to turn blocking on again, and the missing 10035
    // warning below is checked against this.
    connection->setBlocking(false);

    std::iostream* stream = connection->getStream();
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(connection->getStream(), stream) << "one stream for the connection's life";

    // Raw calls are refused without touching the socket: the waiting bytes stay for the stream.
    char buffer[8];
    EXPECT_EQ(connection->receive(buffer, sizeof buffer), -1);
    EXPECT_EQ(connection->send("raw", 3), -1);
    EXPECT_EQ(netlog::count("10035"), 0) << "getStream made the socket blocking again";

    int number = 0;
    std::string word;
    *stream >> number >> word;
    EXPECT_EQ(number, 42);
    EXPECT_EQ(word, "tracker");

    *stream << "pattern " << 7 << '\n';
    stream->flush();
    // The text is exactly ten bytes. Had the raw send got through, the peer would read
    // "rawpattern" instead.
    EXPECT_EQ(peer::receive(peerEnd, 10), "pattern 7\n") << "nothing of the refused raw send";

    std::string block(65536, '\0');
    // Multiplying by 7 runs through all 256 byte values before repeating, so the block holds
    // zeros, newlines and 0xFF. Any text translation, or a 0xFF taken for end of file, would spoil
    // the comparison.
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<char>(i * 7);
    stream->write(block.data(), static_cast<std::streamsize>(block.size()));
    EXPECT_TRUE(stream->good());
    EXPECT_EQ(peer::receive(peerEnd, block.size()), block);

    ASSERT_TRUE(peer::sendAll(peerEnd, block));
    std::string back(block.size(), '\0');
    stream->get();  // the newline after "tracker"
    // Each read is one receive: the block may come in several.
    size_t got = 0;
    while (got < back.size()) {
        // A read that comes back short sets eof and fail, and a stream in that state extracts
        // nothing more. Without this the second round would get 0 bytes.
        stream->clear();
        stream->read(back.data() + got, static_cast<std::streamsize>(back.size() - got));
        ASSERT_GT(stream->gcount(), 0);
        got += static_cast<size_t>(stream->gcount());
    }
    EXPECT_EQ(back, block);
    connection->release();
    peer::close(peerEnd);
}

// Closes the peer's end when the test's read has not come back within a few seconds, so that
// a read that waits for more fails the test instead of hanging it.
class Watchdog {
public:
    explicit Watchdog(int peerEnd)
        : thread([this, peerEnd] {
            std::unique_lock<std::mutex> guard(lock);
            // The wait comes back false only when five seconds have passed and done is still
            // unset. The predicate is tested before sleeping as well, so a stop that comes before
            // this thread gets here is not lost.
            if (!woken.wait_for(guard, std::chrono::seconds(5), [this] { return done; })) {
                fired = true;
                peer::close(peerEnd);
            }
        })
    {
    }
    // A failed ASSERT leaves the test early, and destroying a thread that is still joinable would
    // end the program.
    ~Watchdog() { stop(); }
    // True when the read had to be ended by closing the peer.
    bool stop()
    {
        {
            // The inner block must end before the join: the watching thread needs this lock to
            // wake up and finish.
            std::lock_guard<std::mutex> guard(lock);
            done = true;
        }
        woken.notify_all();
        // The destructor calls stop again after an explicit stop; by then the thread is joined and
        // must not be joined twice.
        if (thread.joinable())
            thread.join();
        // Read without the lock, which is fine only because the thread that writes it has ended.
        return fired;
    }

private:
    std::mutex lock;
    std::condition_variable woken;
    bool done = false;
    bool fired = false;
    // Must stay the last member. Members are initialised in order of declaration, and the thread
    // uses the lock, the condition and both flags as soon as it starts.
    std::thread thread;
};

TEST_F(Connections, StreamReadIsOneReceiveWhileThePeerStaysConnected)
{
    peer::Listener listener;
    int peerEnd;
    Connection* connection = clientOf(listener, &peerEnd);
    ASSERT_NE(connection, nullptr);
    std::iostream* stream = connection->getStream();
    ASSERT_NE(stream, nullptr);

    ASSERT_TRUE(peer::sendAll(peerEnd, "0123456789"));
    // Lets all ten bytes arrive first, so that a single receive can return them together.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    char buffer[100] = {};
    // Started before the read, because a read that waited for the full 100 bytes would never come
    // back to start it.
    Watchdog first(peerEnd);
    stream->read(buffer, sizeof buffer);
    ASSERT_FALSE(first.stop()) << "the read waited for more than one receive";
    EXPECT_EQ(stream->gcount(), 10);
    EXPECT_EQ(std::string(buffer, 10), "0123456789");
    EXPECT_TRUE(stream->eof() && stream->fail()) << "a short read, as on any standard stream";

    // A character peeked at by >> comes first; what else is waiting follows, and a read with
    // nothing more waiting does not wait either.
    struct Case {
        // To find the end of the number, >> has to look at the character after it, so the space is
        // already fetched but not consumed. For "7 abc" the read must return that space and then
        // "abc". In "8 " the space is all there is, and it also keeps >> from waiting for another
        // digit.
        const char* sent;
        const char* rest;
    } cases[] = {{"7 abc", " abc"}, {"8 ", " "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent);
        // The short read before this left eof and fail set, and >> would then do nothing.
        stream->clear();
        ASSERT_TRUE(peer::sendAll(peerEnd, c.sent));
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        int number = 0;
        *stream >> number;
        EXPECT_EQ(number, c.sent[0] - '0');
        Watchdog peeked(peerEnd);
        stream->read(buffer, sizeof buffer);
        ASSERT_FALSE(peeked.stop()) << "the read waited for more";
        EXPECT_EQ(std::string(buffer, static_cast<size_t>(stream->gcount())), c.rest);
    }

    // readsome takes what is waiting and, with nothing waiting, answers 0 at once.
    stream->clear();
    ASSERT_TRUE(peer::sendAll(peerEnd, "abcdef"));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(stream->readsome(buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), "abcd");
    // Six bytes were sent and four taken, so two are left although the buffer has room for more.
    EXPECT_EQ(stream->readsome(buffer, sizeof buffer), 2);
    EXPECT_EQ(std::string(buffer, 2), "ef");
    Watchdog idle(peerEnd);
    EXPECT_EQ(stream->readsome(buffer, sizeof buffer), 0);
    ASSERT_FALSE(idle.stop()) << "readsome waited";
    EXPECT_TRUE(stream->good());

    stream->clear();
    *stream << "still here" << std::flush;
    EXPECT_EQ(peer::receive(peerEnd, 10), "still here") << "the connection stays usable";
    connection->release();
    peer::close(peerEnd);
}

TEST_F(Connections, StreamEndsWhenPeerClosesMidStream)
{
    peer::Listener listener;
    int peerEnd;
    Connection* connection = clientOf(listener, &peerEnd);
    ASSERT_NE(connection, nullptr);
    std::iostream* stream = connection->getStream();
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(peer::sendAll(peerEnd, "part"));
    peer::close(peerEnd);

    char buffer[16] = {};
    stream->read(buffer, sizeof buffer);
    EXPECT_EQ(stream->gcount(), 4);
    EXPECT_EQ(std::string(buffer, 4), "part");
    EXPECT_TRUE(stream->eof());

    // Writing to the closed peer fails in the stream's state, sooner or later, never fatally.
    stream->clear();
    std::string chunk(4096, 'w');
    // The first writes may still succeed, since the system accepts bytes before it learns that the
    // other side is gone. The pauses give the reset time to come back, and 64 rounds bound the
    // loop if it never does.
    for (int i = 0; i < 64 && stream->good(); ++i) {
        stream->write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(stream->bad());
    EXPECT_GE(netlog::count("10054 Warning: "), 1);
    connection->release();
}

TEST_F(Connections, ServerAcceptsAClientThatComesLate)
{
    uint16_t port = peer::freeTcpPort();
    int peerEnd = -1;
    std::thread client([&] {
        // The attempts fall at about 0, 1 and 2 seconds. A client arriving at 1.3 seconds waits in
        // the listen queue until the third attempt, so the server takes about 2 seconds, inside
        // the limits checked below.
        std::this_thread::sleep_for(std::chrono::milliseconds(1300));
        peerEnd = peer::connectTo(port);
    });
    DWORD start = GetTickCount();
    Connection* server = newServer(port, 3);
    DWORD waited = GetTickCount() - start;
    // Joining comes before peerEnd is read, since the client thread writes it without a lock.
    client.join();
    ASSERT_NE(server, nullptr);
    ASSERT_GE(peerEnd, 0);
    EXPECT_EQ(server->getPort(), port);
    EXPECT_EQ(server->getAddress(), loopback);
    EXPECT_GE(waited, 1000u) << "the first attempt found nobody and slept a second";
    EXPECT_LT(waited, 3000u);

    // Data goes through the accepted socket, which is blocking again: a receive waits for it.
    std::thread later([&] {
        // The delay makes the receive start with nothing waiting; a socket left non-blocking would
        // answer -1 here.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        peer::sendAll(peerEnd, "late");
    });
    char buffer[8];
    EXPECT_EQ(server->receive(buffer, 4), 4);
    later.join();
    EXPECT_EQ(std::string(buffer, 4), "late");
    EXPECT_EQ(server->send("ack", 3), 3);
    EXPECT_EQ(peer::receive(peerEnd, 3), "ack");

    // The blocking switch reaches the accepted socket too.
    server->setBlocking(false);
    EXPECT_EQ(server->receive(buffer, sizeof buffer), -1);
    EXPECT_EQ(netlog::count("10035 Warning: "), 1);
    server->release();
    peer::close(peerEnd);
}

TEST_F(Connections, ServerGivesUpAfterWaitPlusOneAttempts)
{
    uint16_t port = peer::freeTcpPort();
    DWORD start = GetTickCount();
    auto realStart = std::chrono::steady_clock::now();
    EXPECT_EQ(newServer(port, 1), nullptr);
    DWORD waited = GetTickCount() - start;
    auto realWaited = std::chrono::steady_clock::now() - realStart;
    // wait 1: two attempts, each followed by a one-second sleep.
    EXPECT_GE(waited, 2000u);
    EXPECT_LT(waited, 3000u);
    // A second clock shows that the sleeps took real time and that the tick count did not merely
    // move ahead.
    EXPECT_GE(realWaited, std::chrono::milliseconds(1900));
    // The port is free again: the listening socket went with the failed server.
    peer::Listener again(port);
    EXPECT_EQ(again.port(), port);
}

TEST_F(Connections, ServerWithoutLimitWaitsForItsClient)
{
    uint16_t port = peer::freeTcpPort();
    int peerEnd = -1;
    std::thread client([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        peerEnd = peer::connectTo(port);
    });
    // A wait of 0 means no limit, not a single attempt: the client comes only after 300
    // milliseconds and must still be accepted.
    Connection* server = newServer(port, 0);
    client.join();
    ASSERT_NE(server, nullptr);
    ASSERT_GE(peerEnd, 0);
    EXPECT_EQ(server->getPort(), port);
    ASSERT_TRUE(peer::sendAll(peerEnd, "hi"));
    std::iostream* stream = server->getStream();
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->get(), 'h');
    EXPECT_EQ(stream->get(), 'i');
    server->release();
    EXPECT_TRUE(peer::seesClose(peerEnd));
    peer::close(peerEnd);
}

TEST_F(Connections, ServerOnABusyPortGivesNull)
{
    peer::Listener holder;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(newServer(holder.port(), 5), nullptr);
    // A wait of 5 would allow six attempts with a second's sleep after each. Returning within half
    // a second shows that a failed bind is not retried.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500)) << "no waiting";
}

}  // namespace
