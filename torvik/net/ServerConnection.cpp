// The server kind of connection and its factory: bind to a port on the local host's address,
// listen, and accept one client, waiting without limit or for wait + 1 attempts one second
// apart.
#include <new>

#include "net/Address.h"
#include "net/SocketConnection.h"
#include "platform/host.h"

namespace {

constexpr DWORD acceptInterval = 1000;

}  // namespace

ServerConnection::ServerConnection(unsigned short port, int wait)
    : SocketConnection(port)
{
    socketHandle = socket(AF_INET, SOCK_STREAM, 0);
    addressRecord = resolveAddress("", port);

    state = bind(socketHandle, reinterpret_cast<const sockaddr*>(&addressRecord), sizeof addressRecord);
    if (state != 0)
        return;
    int length = sizeof addressRecord;
    // Without the bound port no client could be told where to come; do not wait for one.
    state = getsockname(socketHandle, reinterpret_cast<sockaddr*>(&addressRecord), &length);
    if (state != 0)
        return;
    portNumber = ntohs(addressRecord.sin_port);
    state = listen(socketHandle, 1);
    if (state != 0)
        return;

    if (wait > 0)
        setBlocking(false);
    acceptClient(wait);
    if (state != 0)
        return;
    setBlocking(true);
}

void ServerConnection::acceptClient(int wait)
{
    int counter = wait;
    for (;;) {
        sockaddr_in client{};
        int length = sizeof client;
        SOCKET accepted = accept(socketHandle, reinterpret_cast<sockaddr*>(&client), &length);
        if (accepted == INVALID_SOCKET) {
            if (WSAGetLastError() != WSAEWOULDBLOCK) {
                acceptedSocket = 0;
                state = -1;
                return;
            }
            Sleep(acceptInterval);
            --counter;
        } else {
            acceptedSocket = accepted;
            peerAddress = ntohl(client.sin_addr.s_addr);
            return;
        }
        if (counter < 0) {
            acceptedSocket = 0;
            state = -1;
            return;
        }
    }
}

Connection* newServer(unsigned short port, int wait)
{
    return handOut(new (std::nothrow) ServerConnection(port, wait));
}
