// echo: a TCP echo server and its client on the loopback address, in one program. The server
// (on a thread of its own) accepts one client and sends every line back; the client talks to it
// through the connection's standard stream. The port is the program's argument; without one
// (or with 0) it takes a free port the system hands out, and prints it.
#include <torvik/torvik.h>

#include <platform/winsock.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

// [server]
// newServer waits for one client (here at most 6 attempts a second apart) and answers the
// accepted connection; its stream reads and writes the socket.
static void serve(unsigned short port)
{
    Connection* server = newServer(port, 5);
    if (!server) {
        std::printf("server: no client came\n");
        return;
    }
    std::printf("server: accepted a client\n");
    std::iostream* stream = server->getStream();
    std::string line;
    while (stream && std::getline(*stream, line))
        *stream << line << '\n' << std::flush;
    std::printf("server: client left\n");
    server->release();
}
// [server]

// [free-port]
// A server answers only once its client has come, too late to tell the client its port. So a
// free port is found first: a socket bound to port 0 on the loopback address is given one by
// the system, and closed again for the server to take. 0 when there is none.
static unsigned short freePort()
{
    SOCKET probe = socket(AF_INET, SOCK_STREAM, 0);
    if (probe == INVALID_SOCKET)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int length = sizeof address;
    unsigned short port = 0;
    if (bind(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0
        && getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    closesocket(probe);
    return port;
}
// [free-port]

int main(int argc, char** argv)
{
    unsigned short port = static_cast<unsigned short>(argc > 1 ? std::atoi(argv[1]) : 0);
    if (port == 0)
        port = freePort();
    if (port == 0) {
        std::printf("echo: no free port\n");
        return 1;
    }
    std::printf("echo: port %u\n", port);
    std::thread serverThread(serve, port);

    // [client]
    // The server may not be listening yet: try again for a while.
    Connection* client = nullptr;
    for (int attempt = 0; !client && attempt < 100; ++attempt) {
        client = newConnection("localhost", port);
        if (!client)
            Sleep(50);
    }
    if (!client) {
        std::printf("client: cannot connect\n");
        serverThread.join();
        return 1;
    }
    std::iostream* stream = client->getStream();
    for (const char* text : {"hello over TCP", "second line"}) {
        *stream << text << '\n' << std::flush;
        std::string reply;
        if (std::getline(*stream, reply))
            std::printf("client: echoed '%s'\n", reply.c_str());
    }
    client->release();  // closes the connection: the server's stream ends
    // [client]
    serverThread.join();
    return 0;
}
