// What both kinds of connection share: raw sends and receives, the switch to stream mode, the
// blocking mode and the end of a connection.
#include "net/SocketConnection.h"

#include <new>

#include "core/Tracking.h"
#include "net/Winsock.h"

namespace {

void closeIfOpen(SOCKET socket)
{
    if (socket != 0 && socket != INVALID_SOCKET)
        closesocket(socket);
}

}  // namespace

Connection* handOut(SocketConnection* connection)
{
    if (!connection)
        return nullptr;
    if (connection->failed()) {
        delete connection;
        return nullptr;
    }
    registerInterface(connection);
    return connection;
}

SocketConnection::SocketConnection(unsigned short port)
    : portNumber(port)
{
}

SocketConnection::~SocketConnection()
{
    ioStream.reset();
    streamBuffer.reset();
    closeIfOpen(socketHandle);
    closeIfOpen(acceptedSocket);
}

int SocketConnection::release()
{
    if (unregisterInterface(this) == 0)
        delete this;
    return 0;
}

int SocketConnection::send(const void* data, int length)
{
    if (ioStream)
        return -1;
    int sent = ::send(*getSocket(), static_cast<const char*>(data), length, 0);
    if (sent == SOCKET_ERROR)
        return reportSocketFailure();
    return sent;
}

int SocketConnection::receive(void* data, int length)
{
    if (ioStream)
        return -1;
    int received = ::recv(*getSocket(), static_cast<char*>(data), length, 0);
    if (received == SOCKET_ERROR)
        return reportSocketFailure();
    return received;
}

std::iostream* SocketConnection::getStream()
{
    setBlocking(true);
    if (ioStream)
        return ioStream.get();
    std::unique_ptr<SocketStreamBuffer> buffer(new (std::nothrow) SocketStreamBuffer(*getSocket()));
    if (!buffer)
        return nullptr;
    std::unique_ptr<std::iostream> stream(new (std::nothrow) std::iostream(buffer.get()));
    if (!stream)
        return nullptr;
    streamBuffer = std::move(buffer);
    ioStream = std::move(stream);
    return ioStream.get();
}

// A server's data goes through its accepted socket, which would otherwise keep the mode it was
// accepted in; both of its sockets follow the switch.
int SocketConnection::setBlocking(bool blocking)
{
    int result = 0;
    for (SOCKET socket : {socketHandle, acceptedSocket}) {
        if (socket == 0)
            continue;
        uint32_t nonBlocking = blocking ? 0 : 1;
        int answer = ioctlsocket(socket, FIONBIO, &nonBlocking);
        if (answer != 0) {
            reportSocketFailure();
            if (result == 0)
                result = answer;
        }
    }
    return result;
}
