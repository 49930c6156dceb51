// A connection's stream buffer over the Windows Sockets send and recv calls. A failure ends the
// stream's input or output; the warning in the log says why.
#include "net/SocketStreamBuffer.h"

#include "net/Winsock.h"
#include "platform/winsock.h"

#include <algorithm>
#include <climits>

int SocketStreamBuffer::readBlock(char* buffer, int size)
{
    int received = recv(socketHandle, buffer, size, 0);
    if (received == SOCKET_ERROR)
        return reportSocketFailure();
    return received;
}

int SocketStreamBuffer::writeBlock(const char* data, int size)
{
    int sent = send(socketHandle, data, size, 0);
    if (sent == SOCKET_ERROR)
        return reportSocketFailure();
    return sent;
}

std::streamsize SocketStreamBuffer::xsgetn(char* buffer, std::streamsize size)
{
    if (size <= 0)
        return 0;
    std::streamsize done = 0;
    if (gptr() < egptr()) {
        buffer[done++] = *gptr();
        gbump(1);
        // The character peeked at was this read's receive; what came after it is taken only
        // when it is already there, so that the read still never waits.
        uint32_t waiting = 0;
        if (done == size || ioctlsocket(socketHandle, FIONREAD, &waiting) != 0 || waiting == 0)
            return done;
    }
    int got = readBlock(buffer + done, static_cast<int>(std::min<std::streamsize>(size - done, INT_MAX)));
    return got > 0 ? done + got : done;
}

std::streamsize SocketStreamBuffer::showmanyc()
{
    uint32_t waiting = 0;
    if (ioctlsocket(socketHandle, FIONREAD, &waiting) != 0)
        return 0;
    return static_cast<std::streamsize>(std::min<uint32_t>(waiting, INT_MAX));
}
