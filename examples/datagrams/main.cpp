// datagrams: UDP datagram ports. A port uses one number on both sides, so two ports of one
// program sit on two loopback addresses (127.0.0.1 and 127.0.0.2) with the same number; each
// sends to the other's address. The port number is the program's argument; without one (or
// with 0) the first port takes the number the system hands out and the second one shares it.
#include <torvik/torvik.h>

#include <cstdio>
#include <cstdlib>

// Waits up to a second for one datagram on `port` (non-blocking, polled) and prints it.
static void show(const char* where, DatagramPort* port)
{
    char text[64] = {};
    for (int attempt = 0; attempt < 100; ++attempt) {
        int count = port->receive(text, sizeof text - 1);
        if (count >= 0) {
            std::printf("datagrams: %s got '%s' (%d bytes)\n", where, text, count);
            return;
        }
        Sleep(10);
    }
    std::printf("datagrams: %s got nothing\n", where);
}

int main(int argc, char** argv)
{
    unsigned short number = static_cast<unsigned short>(argc > 1 ? std::atoi(argv[1]) : 0);
    // [ports]
    // A port binds on its first send or receive, to the address it holds then; a destination
    // set before that would be bound instead. So each port is used once (a non-blocking
    // receive that finds nothing) before it gets its destination. Bound, a port made for
    // number 0 holds the number the system gave it, which the second port then takes.
    char nothing[1];
    DatagramPort* first = newDatagramPort(number, 0x7F000001);  // 127.0.0.1
    if (!first)
        return 1;
    first->setBlocking(false);
    first->receive(nothing, sizeof nothing);
    number = first->getPort();
    DatagramPort* second = number != 0 ? newDatagramPort(number, 0x7F000002) : nullptr;  // 127.0.0.2
    if (!second) {
        std::printf("datagrams: no port\n");
        first->release();
        return 1;
    }
    second->setBlocking(false);
    second->receive(nothing, sizeof nothing);
    std::printf("datagrams: port %u on 127.0.0.1 and 127.0.0.2\n", number);
    first->setDestination(127, 0, 0, 2);
    second->setDestination(127, 0, 0, 1);
    // [ports]

    // [exchange]
    first->send("ping", 4);
    show("127.0.0.2", second);
    second->send("pong", 4);
    show("127.0.0.1", first);
    // [exchange]

    first->release();
    second->release();
    return 0;
}
