// datagrams: UDP datagram ports. A port uses one number on both sides, so two ports of one
// program sit on two loopback addresses (127.0.0.1 and 127.0.0.2) with the same number; each
// sends to the other's address. The port number is the program's argument (47312).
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
    unsigned short number = static_cast<unsigned short>(argc > 1 ? std::atoi(argv[1]) : 47312);
    // [ports]
    DatagramPort* first = newDatagramPort(number, 0x7F000001);  // 127.0.0.1
    DatagramPort* second = newDatagramPort(number, 0x7F000002);  // 127.0.0.2
    if (!first || !second)
        return 1;
    // A port binds on its first send or receive, to the address it holds then; a destination
    // set before that would be bound instead. So each port is used once (a non-blocking
    // receive that finds nothing) before it gets its destination.
    char nothing[1];
    for (DatagramPort* port : {first, second}) {
        port->setBlocking(false);
        port->receive(nothing, sizeof nothing);
    }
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
