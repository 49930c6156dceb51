// The two kinds of Connection: a client, whose socket carries the data, and a server, whose
// listening socket accepted the one socket that carries it. Construction may fail; the
// factories check `failed` and delete such a connection before anyone sees it.
#pragma once

#include <iostream>
#include <memory>

#include "net/SocketStreamBuffer.h"
#include "platform/winsock.h"
#include "torvik/Connection.h"

class SocketConnection : public Connection {
public:
    int release() override;
    const char* getTypeName() override { return "Connection"; }
    int send(const void* data, int length) override;
    int receive(void* data, int length) override;
    std::iostream* getStream() override;
    int setBlocking(bool blocking) override;
    unsigned short getPort() override { return portNumber; }
    unsigned long getAddress() override { return peerAddress; }

    // True when a step of construction failed (state holds -1 or its Winsock result).
    bool failed() const { return state != 0; }
    ~SocketConnection() override;

protected:
    explicit SocketConnection(unsigned short port);

    std::unique_ptr<SocketStreamBuffer> streamBuffer;
    std::unique_ptr<std::iostream> ioStream;
    SOCKET socketHandle = 0;
    SOCKET acceptedSocket = 0;
    sockaddr_in addressRecord{};
    unsigned long peerAddress = 0;  // host byte order
    unsigned short portNumber;
    int state = 0;
};

// What a factory does with a connection it made: deletes it when construction failed (null),
// else registers it with interface tracking and hands it out.
Connection* handOut(SocketConnection* connection);

class ClientConnection final : public SocketConnection {
public:
    ClientConnection(unsigned long address, unsigned short port);
    ClientConnection(const char* host, unsigned short port);
    SOCKET* getSocket() override { return &socketHandle; }

private:
    void connectToAddress();
};

class ServerConnection final : public SocketConnection {
public:
    ServerConnection(unsigned short port, int wait);
    SOCKET* getSocket() override { return &acceptedSocket; }

private:
    void acceptClient(int wait);
};
