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
    unsigned short getPort() override { return port_; }
    unsigned long getAddress() override { return peerAddress_; }

    // True when a step of construction failed (state holds -1 or its Winsock result).
    bool failed() const { return state_ != 0; }
    ~SocketConnection() override;

protected:
    explicit SocketConnection(unsigned short port);

    std::unique_ptr<SocketStreamBuffer> streamBuffer_;
    std::unique_ptr<std::iostream> stream_;
    SOCKET socket_ = 0;
    SOCKET acceptedSocket_ = 0;
    sockaddr_in address_{};
    unsigned long peerAddress_ = 0;  // host byte order
    unsigned short port_;
    int state_ = 0;
};

// What a factory does with a connection it made: deletes it when construction failed (null),
// else registers it with interface tracking and hands it out.
Connection* handOut(SocketConnection* connection);

class ClientConnection final : public SocketConnection {
public:
    ClientConnection(unsigned long address, unsigned short port);
    ClientConnection(const char* host, unsigned short port);
    SOCKET* getSocket() override { return &socket_; }

private:
    void connectToAddress();
};

class ServerConnection final : public SocketConnection {
public:
    ServerConnection(unsigned short port, int wait);
    SOCKET* getSocket() override { return &acceptedSocket_; }

private:
    void acceptClient(int wait);
};
