// The state of the Windows Sockets stand-in: the start-up count, each thread's last error and
// the table of open sockets. A SOCKET is a handle of this table, never a host descriptor, so
// handles are never 0 and never reused, and a stale or foreign handle cannot close a descriptor
// that belongs to someone else.
#pragma once

#include "platform/types.h"
#include "sock/PosixSocket.h"

namespace platform::sock {

struct OpenSocket {
    int fd = -1;
    Kind kind = Kind::stream;
};

void setLastError(int error);
int lastError();

// Counts a start-up; answers the count before it.
int startUp();
// Ends a start-up; false when there was none. The last one closes every open socket.
bool cleanUp();
bool started();

SOCKET addSocket(int fd, Kind kind);
// Looks a handle up; false when it is not an open socket.
bool findSocket(SOCKET handle, OpenSocket* found);
// Takes a handle out of the table; false when it is not an open socket.
bool removeSocket(SOCKET handle, OpenSocket* removed);

}  // namespace platform::sock
