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
    socket_ = socket(AF_INET, SOCK_STREAM, 0);
    address_ = resolveAddress("", port);

    state_ = bind(socket_, reinterpret_cast<const sockaddr*>(&address_), sizeof address_);
    if (state_ != 0)
        return;
    int length = sizeof address_;
    // Without the bound port no client could be told where to come; do not wait for one.
    state_ = getsockname(socket_, reinterpret_cast<sockaddr*>(&address_), &length);
    if (state_ != 0)
        return;
    port_ = ntohs(address_.sin_port);
    state_ = listen(socket_, 1);
    if (state_ != 0)
        return;

    if (wait > 0)
        setBlocking(false);
    acceptClient(wait);
    if (state_ != 0)
        return;
    setBlocking(true);
}

void ServerConnection::acceptClient(int wait)
{
    int counter = wait;
    for (;;) {
        sockaddr_in client{};
        int length = sizeof client;
        SOCKET accepted = accept(socket_, reinterpret_cast<sockaddr*>(&client), &length);
        if (accepted == INVALID_SOCKET) {
            if (WSAGetLastError() != WSAEWOULDBLOCK) {
                acceptedSocket_ = 0;
                state_ = -1;
                return;
            }
            Sleep(acceptInterval);
            --counter;
        } else {
            acceptedSocket_ = accepted;
            peerAddress_ = ntohl(client.sin_addr.s_addr);
            return;
        }
        if (counter < 0) {
            acceptedSocket_ = 0;
            state_ = -1;
            return;
        }
    }
}

Connection* newServer(unsigned short port, int wait)
{
    return handOut(new (std::nothrow) ServerConnection(port, wait));
}
