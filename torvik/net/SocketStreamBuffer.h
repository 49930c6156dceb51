// The stream buffer of a connection's standard stream: no buffering of its own, every read is
// one receive and every write one send on the socket it was made for.
#pragma once

#include "platform/types.h"
#include "torvik/FilterBuffer.h"

class SocketStreamBuffer : public FilterBuffer {
public:
    explicit SocketStreamBuffer(SOCKET socket)
        : socketHandle(socket)
    {
    }

    // One receive of at most `size` bytes: what it answers (0 when the peer closed, -1 on failure).
    int readBlock(char* buffer, int size) override;
    // One send of `size` bytes: what it answers (-1 on failure).
    int writeBlock(const char* data, int size) override;

protected:
    // A block read is what one receive gives, never a wait for the rest of the request.
    std::streamsize xsgetn(char* buffer, std::streamsize size) override;
    // What a read can take without waiting: the bytes the socket already holds (readsome).
    std::streamsize showmanyc() override;

private:
    SOCKET socketHandle;
};
