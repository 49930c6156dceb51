// Networking over loopback, side by side with plain POSIX send and recv on the same sizes in the
// same run: raw sends and receives of 64 KiB blocks, stream writes of 64 KiB blocks, stream
// output of single characters (one send per character, as the stream is unbuffered), and
// datagram round trips. Prints the ratio ours / peer for each case.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "torvik/Connection.h"
#include "torvik/DatagramPort.h"

namespace {

constexpr int blockSize = 65536;
constexpr int characters = 4096;
constexpr unsigned long loopbackNumber = 0x7F000001;

sockaddr_in loopback(const char* address, uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    inet_pton(AF_INET, address, &a.sin_addr);
    return a;
}

uint16_t portOf(int fd)
{
    sockaddr_in a{};
    socklen_t length = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    return ntohs(a.sin_port);
}

int listenOnLoopback()
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = loopback("127.0.0.1", 0);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd, 1);
    return fd;
}

int connectToLoopback(uint16_t port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = loopback("127.0.0.1", port);
    return ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 ? fd : -1;
}

// The far end of a TCP connection: reads everything, or sends blocks, until the near end closes.
class FarEnd {
public:
    enum class Role { drain, pump };

    FarEnd(int fd, Role role)
        : fd_(fd)
    {
        thread_ = std::thread([this, role] {
            std::vector<char> buffer(blockSize, 'p');
            for (;;) {
                ssize_t n = role == Role::drain ? ::recv(fd_, buffer.data(), buffer.size(), 0)
                                                : ::send(fd_, buffer.data(), buffer.size(), MSG_NOSIGNAL);
                if (n <= 0)
                    break;
            }
        });
    }
    // The near end must be closed first, so that the thread's call returns.
    ~FarEnd()
    {
        thread_.join();
        ::close(fd_);
    }

private:
    int fd_;
    std::thread thread_;
};

// A plain POSIX connection whose far end drains or pumps.
struct PlainPair {
    explicit PlainPair(FarEnd::Role role)
    {
        int listener = listenOnLoopback();
        near = connectToLoopback(portOf(listener));
        far = std::make_unique<FarEnd>(::accept(listener, nullptr, nullptr), role);
        ::close(listener);
    }
    ~PlainPair()
    {
        ::shutdown(near, SHUT_RDWR);
        ::close(near);
        far.reset();
    }
    int near;
    std::unique_ptr<FarEnd> far;
};

// A library connection whose far end drains or pumps.
struct OurPair {
    explicit OurPair(FarEnd::Role role)
    {
        int listener = listenOnLoopback();
        connection = newConnection(loopbackNumber, portOf(listener));
        far = std::make_unique<FarEnd>(::accept(listener, nullptr, nullptr), role);
        ::close(listener);
    }
    ~OurPair()
    {
        connection->release();
        far.reset();
    }
    Connection* connection;
    std::unique_ptr<FarEnd> far;
};

// Times our operation and the plain one in turns, within one run, so that both meet the same
// moments of the machine; reports both rates and their ratio.
class Turns {
public:
    // Which side goes first alternates, so that neither always meets what the other left.
    template <typename Ours, typename Plain> void take(Ours ours, Plain plain)
    {
        auto timeOurs = [&] {
            auto t0 = Clock::now();
            ourUnits_ += ours();
            ourTime_ += Clock::now() - t0;
        };
        auto timePlain = [&] {
            auto t0 = Clock::now();
            plainUnits_ += plain();
            plainTime_ += Clock::now() - t0;
        };
        if (oursFirst_) {
            timeOurs();
            timePlain();
        } else {
            timePlain();
            timeOurs();
        }
        oursFirst_ = !oursFirst_;
    }
    void report(benchmark::State& state, double unit)
    {
        double ours = ourUnits_ / std::chrono::duration<double>(ourTime_).count() / unit;
        double plain = plainUnits_ / std::chrono::duration<double>(plainTime_).count() / unit;
        state.counters["ours"] = ours;
        state.counters["plain"] = plain;
        state.counters["ratio"] = plain > 0 ? ours / plain : 0;
    }

private:
    using Clock = std::chrono::steady_clock;
    double ourUnits_ = 0, plainUnits_ = 0;
    bool oursFirst_ = true;
    Clock::duration ourTime_{}, plainTime_{};
};

void rawSend(benchmark::State& state)
{
    OurPair ours(FarEnd::Role::drain);
    PlainPair plain(FarEnd::Role::drain);
    std::vector<char> block(blockSize, 'b');
    Turns turns;
    for (auto _ : state)
        turns.take([&] { return ours.connection->send(block.data(), blockSize); },
            [&] { return ::send(plain.near, block.data(), blockSize, MSG_NOSIGNAL); });
    turns.report(state, 1e6);
}

void rawReceive(benchmark::State& state)
{
    OurPair ours(FarEnd::Role::pump);
    PlainPair plain(FarEnd::Role::pump);
    std::vector<char> block(blockSize);
    Turns turns;
    for (auto _ : state)
        turns.take([&] { return ours.connection->receive(block.data(), blockSize); },
            [&] { return ::recv(plain.near, block.data(), blockSize, 0); });
    turns.report(state, 1e6);
}

void streamWrite(benchmark::State& state)
{
    OurPair ours(FarEnd::Role::drain);
    PlainPair plain(FarEnd::Role::drain);
    std::iostream* stream = ours.connection->getStream();
    std::vector<char> block(blockSize, 's');
    Turns turns;
    for (auto _ : state)
        turns.take([&] { return stream->write(block.data(), blockSize).good() ? blockSize : 0; },
            [&] { return ::send(plain.near, block.data(), blockSize, MSG_NOSIGNAL); });
    turns.report(state, 1e6);
}

void streamCharacters(benchmark::State& state)
{
    OurPair ours(FarEnd::Role::drain);
    PlainPair plain(FarEnd::Role::drain);
    std::iostream* stream = ours.connection->getStream();
    char c = 'c';
    Turns turns;
    for (auto _ : state)
        turns.take(
            [&] {
                for (int i = 0; i < characters; ++i)
                    stream->put(c);
                return stream->good() ? characters : 0;
            },
            [&] {
                int sent = 0;
                for (int i = 0; i < characters; ++i)
                    sent += static_cast<int>(::send(plain.near, &c, 1, MSG_NOSIGNAL));
                return sent;
            });
    turns.report(state, 1e3);
}

// Echoes every datagram back to its sender until told "stop".
class Echo {
public:
    Echo(const char* address, uint16_t port)
        : address_(address)
    {
        fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a = loopback(address, port);
        bound_ = ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        port_ = portOf(fd_);
        thread_ = std::thread([this] {
            char buffer[2048];
            for (;;) {
                pollfd p{fd_, POLLIN, 0};
                if (::poll(&p, 1, 2000) <= 0)
                    break;
                sockaddr_in from{};
                socklen_t length = sizeof from;
                ssize_t n
                    = ::recvfrom(fd_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
                if (n < 0 || std::string(buffer, static_cast<size_t>(n)) == "stop")
                    break;
                ::sendto(fd_, buffer, static_cast<size_t>(n), 0, reinterpret_cast<sockaddr*>(&from), length);
            }
        });
    }
    ~Echo()
    {
        sockaddr_in self = loopback(address_, port_);
        ::sendto(fd_, "stop", 4, 0, reinterpret_cast<sockaddr*>(&self), sizeof self);
        thread_.join();
        ::close(fd_);
    }
    bool bound() const { return bound_; }
    uint16_t port() const { return port_; }

private:
    const char* address_;
    int fd_;
    bool bound_;
    uint16_t port_;
    std::thread thread_;
};

void datagramRoundTrip(benchmark::State& state)
{
    // One port number on both sides: our echo sits at 127.0.0.2, the port at 127.0.0.1.
    Echo ourEcho("127.0.0.2", 0);
    if (!ourEcho.bound()) {
        state.SkipWithError("127.0.0.2 is not usable");
        return;
    }
    DatagramPort* port = newDatagramPort(ourEcho.port(), loopbackNumber);
    char message[32] = "round trip";
    // A first receive binds the port where it is, before the destination takes the record over.
    port->setBlocking(false);
    port->receive(message, sizeof message);
    port->setBlocking(true);
    port->setDestination(127, 0, 0, 2);

    Echo plainEcho("127.0.0.1", 0);
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to = loopback("127.0.0.1", plainEcho.port());
    char plainMessage[32] = "round trip";

    Turns turns;
    for (auto _ : state)
        turns.take(
            [&] {
                return port->send(message, sizeof message) > 0 && port->receive(message, sizeof message) > 0;
            },
            [&] {
                return ::sendto(fd, plainMessage, sizeof plainMessage, 0, reinterpret_cast<sockaddr*>(&to),
                           sizeof to)
                    > 0
                    && ::recv(fd, plainMessage, sizeof plainMessage, 0) > 0;
            });
    turns.report(state, 1);
    ::close(fd);
    port->release();
}

// Keeps the medians of each case's counters for the table printed at the end.
class RateCollector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.aggregate_name != "median")
                continue;
            Rates& rates = byCase[run.run_name.function_name];
            rates.ours = run.counters.at("ours").value;
            rates.plain = run.counters.at("plain").value;
            rates.ratio = run.counters.at("ratio").value;
        }
    }
    struct Rates {
        double ours = 0, plain = 0, ratio = 0;
    };
    std::map<std::string, Rates> byCase;
};

}  // namespace

int main(int argc, char** argv)
{
    struct Case {
        const char* name;
        void (*run)(benchmark::State&);
        const char* what;
        const char* unit;
    } cases[] = {
        {"raw_send_64KiB", rawSend, "raw send, 64 KiB blocks", "MB/s"},
        {"raw_receive_64KiB", rawReceive, "raw receive, 64 KiB blocks", "MB/s"},
        {"stream_write_64KiB", streamWrite, "stream write, 64 KiB blocks", "MB/s"},
        {"stream_put_char", streamCharacters, "stream output, single characters", "k/s"},
        {"datagram_round_trip", datagramRoundTrip, "datagram round trips", "per s"},
    };
    for (const Case& c : cases)
        benchmark::RegisterBenchmark(c.name, c.run)
            ->UseRealTime()
            ->MinTime(0.5)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);

    benchmark::Initialize(&argc, argv);
    RateCollector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);

    std::printf("\n%-34s %16s %16s %8s\n", "case (median of 5 runs)", "ours", "plain POSIX", "ratio");
    for (const Case& c : cases) {
        auto it = collector.byCase.find(c.name);
        if (it == collector.byCase.end())
            continue;
        const RateCollector::Rates& r = it->second;
        std::printf(
            "%-34s %10.1f %-5s %10.1f %-5s %8.3f\n", c.what, r.ours, c.unit, r.plain, c.unit, r.ratio);
    }
    std::printf(
        "(rates: medians; ratio: median of the runs' own ratios, each run timing ours and plain in turns)\n");
    std::printf("(the stream is unbuffered: every character written is one send of one byte)\n");
    benchmark::Shutdown();
    return 0;
}
