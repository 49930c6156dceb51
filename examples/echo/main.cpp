// echo: a TCP echo server and its client on the loopback address, in one program. The server
// (on a thread of its own) accepts one client and sends every line back; the client talks to it
// through the connection's standard stream. The port is the program's argument (47311).
#include <torvik/torvik.h>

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

int main(int argc, char** argv)
{
    unsigned short port = static_cast<unsigned short>(argc > 1 ? std::atoi(argv[1]) : 47311);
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
