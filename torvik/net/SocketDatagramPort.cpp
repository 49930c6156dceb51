// A UDP port bound lazily, on its first send or receive, that sends to the same port number at
// a destination that may change at any time. Until a destination is set there is nowhere to
// send to: such a send is refused (the record then holds the port's own local address).
#include "net/SocketDatagramPort.h"

#include <new>

#include "core/Tracking.h"
#include "net/Address.h"
#include "net/Winsock.h"
#include "torvik/Report.h"

// Sends and receives datagrams over one UDP socket, opened by the constructor and closed by the
// destructor. Both send and receive go through bindOnce first and stop with its result when the
// bind fails. Binding also settles the port number, which a later setDestination puts into the new
// record. Failed sends and receives are logged and answer -1.
SocketDatagramPort::SocketDatagramPort(unsigned short port, unsigned long address)
    : socketHandle(socket(AF_INET, SOCK_DGRAM, 0))
    , addressRecord(makeAddress(address, port))
    , portNumber(port)
{
}

SocketDatagramPort::~SocketDatagramPort()
{
    if (socketHandle != 0 && socketHandle != INVALID_SOCKET)
        closesocket(socketHandle);
}

int SocketDatagramPort::release()
{
    // The object is deleted only when unregisterInterface answers 0; otherwise it stays allocated,
    // and the caller gets 0 either way.
    if (unregisterInterface(this) == 0)
        delete this;
    return 0;
}

int SocketDatagramPort::bindOnce()
{
    if (bound)
        return 0;
    bound = true;
    if (bind(socketHandle, reinterpret_cast<const sockaddr*>(&addressRecord), sizeof addressRecord) != 0)
        return reportSocketFailure();
    int length = sizeof addressRecord;
    // With port 0 the platform picks a free port during the bind; reading the address back lets
    // getPort report the number really in use.
    getsockname(socketHandle, reinterpret_cast<sockaddr*>(&addressRecord), &length);
    portNumber = ntohs(addressRecord.sin_port);
    return 0;
}

int SocketDatagramPort::send(const char* data, int length)
{
    lastBindResult = bindOnce();
    if (lastBindResult != 0)
        return lastBindResult;
    if (!hasDestination) {
        ReportWarning(WSAEDESTADDRREQ, "DatagramPort: no destination has been set; nothing was sent.\n", 1);
        return -1;
    }
    int sent = sendto(socketHandle, data, length, 0, reinterpret_cast<const sockaddr*>(&addressRecord),
        sizeof addressRecord);
    if (sent == SOCKET_ERROR)
        return reportSocketFailure();
    return sent;
}

int SocketDatagramPort::receive(void* data, int length)
{
    lastBindResult = bindOnce();
    if (lastBindResult != 0)
        return lastBindResult;
    // recv does not give the sender's address. A result of 0 is an empty datagram, not a closed
    // peer.
    int received = recv(socketHandle, static_cast<char*>(data), length, 0);
    if (received == SOCKET_ERROR)
        return reportSocketFailure();
    return received;
}

int SocketDatagramPort::setBlocking(bool blocking)
{
    // FIONBIO takes 1 for non-blocking, the reverse of the parameter.
    uint32_t nonBlocking = blocking ? 0 : 1;
    int result = ioctlsocket(socketHandle, FIONBIO, &nonBlocking);
    if (result != 0)
        reportSocketFailure();
    return result;
}

int SocketDatagramPort::setDestination(const char* host)
{
    // A name that does not resolve still counts as a destination: the record then points at
    // 127.0.0.1.
    addressRecord = resolveAddress(host, portNumber);
    hasDestination = true;
    return 0;
}

int SocketDatagramPort::setDestination(unsigned long address)
{
    addressRecord = makeAddress(address, portNumber);
    hasDestination = true;
    return 0;
}

int SocketDatagramPort::setDestination(int a, int b, int c, int d)
{
    // Packs the parts with the first one highest, in the host order makeAddress expects: 192, 168,
    // 1, 2 gives 0xC0A80102. Only the low eight bits of each part count, so 256 becomes 0.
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
