// A UDP port bound lazily, on its first send or receive, that sends to the same port number at
// a destination that may change at any time. Until a destination is set there is nowhere to
// send to: such a send is refused (the record then holds the port's own local address).
#include "net/SocketDatagramPort.h"

#include <new>

#include "core/Tracking.h"
#include "net/Address.h"
#include "net/Winsock.h"
#include "torvik/Report.h"

SocketDatagramPort::SocketDatagramPort(unsigned short port, unsigned long address)
    : socket_(socket(AF_INET, SOCK_DGRAM, 0))
    , address_(makeAddress(address, port))
    , port_(port)
{
}

SocketDatagramPort::~SocketDatagramPort()
{
    if (socket_ != 0 && socket_ != INVALID_SOCKET)
        closesocket(socket_);
}

int SocketDatagramPort::release()
{
    if (unregisterInterface(this) == 0)
        delete this;
    return 0;
}

int SocketDatagramPort::bindOnce()
{
    if (bound_)
        return 0;
    bound_ = true;
    if (bind(socket_, reinterpret_cast<const sockaddr*>(&address_), sizeof address_) != 0)
        return reportSocketFailure();
    int length = sizeof address_;
    getsockname(socket_, reinterpret_cast<sockaddr*>(&address_), &length);
    port_ = ntohs(address_.sin_port);
    return 0;
}

int SocketDatagramPort::send(const char* data, int length)
{
    lastResult_ = bindOnce();
    if (lastResult_ != 0)
        return lastResult_;
    if (!hasDestination_) {
        ReportWarning(WSAEDESTADDRREQ, "DatagramPort: no destination has been set; nothing was sent.\n", 1);
        return -1;
    }
    int sent
        = sendto(socket_, data, length, 0, reinterpret_cast<const sockaddr*>(&address_), sizeof address_);
    if (sent == SOCKET_ERROR)
        return reportSocketFailure();
    return sent;
}

int SocketDatagramPort::receive(void* data, int length)
{
    lastResult_ = bindOnce();
    if (lastResult_ != 0)
        return lastResult_;
    int received = recv(socket_, static_cast<char*>(data), length, 0);
    if (received == SOCKET_ERROR)
        return reportSocketFailure();
    return received;
}

int SocketDatagramPort::setBlocking(bool blocking)
{
    uint32_t nonBlocking = blocking ? 0 : 1;
    int result = ioctlsocket(socket_, FIONBIO, &nonBlocking);
    if (result != 0)
        reportSocketFailure();
    return result;
}

int SocketDatagramPort::setDestination(const char* host)
{
    address_ = resolveAddress(host, port_);
    hasDestination_ = true;
    return 0;
}

int SocketDatagramPort::setDestination(unsigned long address)
{
    address_ = makeAddress(address, port_);
    hasDestination_ = true;
    return 0;
}

int SocketDatagramPort::setDestination(int a, int b, int c, int d)
{
    unsigned long address = (static_cast<unsigned long>(a & 0xFF) << 24)
        | (static_cast<unsigned long>(b & 0xFF) << 16) | (static_cast<unsigned long>(c & 0xFF) << 8)
        | static_cast<unsigned long>(d & 0xFF);
    return setDestination(address);
}

DatagramPort* newDatagramPort(unsigned short port, unsigned long address)
{
    SocketDatagramPort* datagramPort = new (std::nothrow) SocketDatagramPort(port, address);
    if (datagramPort)
        registerInterface(datagramPort);
    return datagramPort;
}
