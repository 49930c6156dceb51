// The client kind of connection and its two factories: connect to an address given as a number
// or to a named host.
#include <new>

#include "net/Address.h"
#include "net/SocketConnection.h"

ClientConnection::ClientConnection(unsigned long address, unsigned short port)
    : SocketConnection(port)
{
    socketHandle = socket(AF_INET, SOCK_STREAM, 0);
    addressRecord = makeAddress(address, port);
    peerAddress = static_cast<uint32_t>(address);
    connectToAddress();
}

ClientConnection::ClientConnection(const char* host, unsigned short port)
    : SocketConnection(port)
{
    socketHandle = socket(AF_INET, SOCK_STREAM, 0);
    addressRecord = resolveAddress(host, port);
    peerAddress = ntohl(addressRecord.sin_addr.s_addr);
    connectToAddress();
}

void ClientConnection::connectToAddress()
{
    if (connect(socketHandle, reinterpret_cast<const sockaddr*>(&addressRecord), sizeof addressRecord) != 0)
        state = -1;
}

Connection* newConnection(unsigned long address, unsigned short port)
{
    return handOut(new (std::nothrow) ClientConnection(address, port));
}

Connection* newConnection(const char* host, unsigned short port)
{
    return handOut(new (std::nothrow) ClientConnection(host, port));
}
