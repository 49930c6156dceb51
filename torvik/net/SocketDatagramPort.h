// The DatagramPort over one Windows Sockets datagram socket. One address record serves as the
// address to bind to until the first bind, then as the bound address, and once a destination
// is set, as the destination of every send.
#pragma once

#include "platform/winsock.h"
#include "torvik/DatagramPort.h"

class SocketDatagramPort final : public DatagramPort {
public:
    SocketDatagramPort(unsigned short port, unsigned long address);
    ~SocketDatagramPort() override;

    int release() override;
    const char* getTypeName() override { return "DatagramPort"; }
    int send(const char* data, int length) override;
    int receive(void* data, int length) override;
    int setBlocking(bool blocking) override;
    int setDestination(const char* host) override;
    int setDestination(unsigned long address) override;
    int setDestination(int a, int b, int c, int d) override;
    unsigned short getPort() override { return portNumber; }

    // The address record as it stands (bind address, bound address or destination).
    const sockaddr_in& address() const { return addressRecord; }
    // The result of the last bind attempt made by send or receive (0 or -1).
    int lastResult() const { return lastBindResult; }

private:
    // Binds once, on first use; a failed bind is reported and never tried again.
    int bindOnce();

    SOCKET socketHandle;
    sockaddr_in addressRecord;
    unsigned short portNumber;
    int lastBindResult = 0;
    bool bound = false;
    bool hasDestination = false;
};
