// The client kind of connection and its two factories: connect to an address given as a number
// or to a named host.
#include <new>

#include "net/Address.h"
#include "net/SocketConnection.h"

ClientConnection::ClientConnection(unsigned long address, unsigned short port)
    : SocketConnection(port)
{
    socket_ = socket(AF_INET, SOCK_STREAM, 0);
    address_ = makeAddress(address, port);
    peerAddress_ = static_cast<uint32_t>(address);
    connectToAddress();
}

ClientConnection::ClientConnection(const char* host, unsigned short port)
    : SocketConnection(port)
{
    socket_ = socket(AF_INET, SOCK_STREAM, 0);
    address_ = resolveAddress(host, port);
    peerAddress_ = ntohl(address_.sin_addr.s_addr);
    connectToAddress();
}

void ClientConnection::connectToAddress()
{
    if (connect(socket_, reinterpret_cast<const sockaddr*>(&address_), sizeof address_) != 0)
        state_ = -1;
}

Connection* newConnection(unsigned long address, unsigned short port)
{
    return handOut(new (std::nothrow) ClientConnection(address, port));
}

Connection* newConnection(const char* host, unsigned short port)
{
    return handOut(new (std::nothrow) ClientConnection(host, port));
}
