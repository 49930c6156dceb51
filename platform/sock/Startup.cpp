// Start-up, clean-up and the last error of the Windows Sockets stand-in.
#include "platform/winsock.h"

#include "sock/SocketTable.h"

#include <cstring>

// Grants a version, counts start-ups and clean-ups in the shared socket state, and exposes the
// calling thread's last error. A request with major version 0 is refused before anything is
// counted, so it needs no clean-up. Every successful WSAStartup needs a WSACleanup of its own.
int WSAStartup(WORD versionRequested, WSADATA* data)
{
    constexpr WORD highest = MAKEWORD(1, 1);
    BYTE major = static_cast<BYTE>(versionRequested & 0xFF);
    BYTE minor = static_cast<BYTE>(versionRequested >> 8);
    if (major == 0)
        return WSAVERNOTSUPPORTED;
    // The major version is the low byte: 2.2 (0x0202) is granted 1.1, while 1.0 (0x0001) is kept.
    WORD granted = (major > 1 || minor > 1) ? highest : versionRequested;
    if (data) {
        std::memset(data, 0, sizeof *data);
        data->wVersion = granted;
        data->wHighVersion = highest;
        std::strcpy(data->szDescription, "Torvik Windows Sockets over POSIX sockets");
        std::strcpy(data->szSystemStatus, "Running");
        data->iMaxSockets = 0xFFFF;
        data->iMaxUdpDg = 65507;
    }
    platform::sock::startUp();
    return 0;
}

int WSACleanup()
{
    if (!platform::sock::cleanUp()) {
        platform::sock::setLastError(WSANOTINITIALISED);
        return SOCKET_ERROR;
    }
    return 0;
}

int WSAGetLastError() { return platform::sock::lastError(); }

void WSASetLastError(int error) { platform::sock::setLastError(error); }
