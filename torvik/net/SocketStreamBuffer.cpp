// A connection's stream buffer over the Windows Sockets send and recv calls. A failure ends the
// stream's input or output; the warning in the log says why.
#include "net/SocketStreamBuffer.h"

#include "net/Winsock.h"
#include "platform/winsock.h"

int SocketStreamBuffer::readBlock(char* buffer, int size)
{
    int received = recv(socket_, buffer, size, 0);
    if (received == SOCKET_ERROR)
        return reportSocketFailure();
    return received;
}

int SocketStreamBuffer::writeBlock(const char* data, int size)
{
    int sent = send(socket_, data, size, 0);
    if (sent == SOCKET_ERROR)
        return reportSocketFailure();
    return sent;
}
