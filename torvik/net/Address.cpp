// Address records for the network classes, built with the Windows Sockets name service.
#include "net/Address.h"

#include <cstring>

// Turns host-order numbers or host names into IPv4 records that hold port and address in network
// byte order. resolveAddress starts from a loopback record and overwrites only its address when
// the lookup succeeds.
sockaddr_in makeAddress(unsigned long address, unsigned short port)
{
    sockaddr_in record{};
    record.sin_family = AF_INET;
    record.sin_port = htons(port);
    record.sin_addr.s_addr = htonl(static_cast<uint32_t>(address));
    return record;
}

sockaddr_in resolveAddress(const char* host, unsigned short port)
{
    char localName[128];
    if (!host || !*host) {
        // canonicalHostName leaves the buffer alone when it fails, so "localhost" remains for the
        // lookup below.
        std::strcpy(localName, "localhost");
        canonicalHostName(localName, sizeof localName);
        host = localName;
    }
    sockaddr_in record = makeAddress(INADDR_LOOPBACK, port);
    hostent* entry = gethostbyname(host);
    if (entry && entry->h_addr_list && entry->h_addr_list[0])
        std::memcpy(&record.sin_addr.s_addr, entry->h_addr_list[0], sizeof record.sin_addr.s_addr);
    return record;
}

int canonicalHostName(char* buffer, int size)
{
    hostent* entry = gethostbyname(buffer);
    if (!entry)
        return -101;
    size_t length = std::strlen(entry->h_name);
    // The + 1 counts the terminating zero: a nine-character name needs size 10.
    if (size < 0 || length + 1 > static_cast<size_t>(size))
        return -102;
    std::memcpy(buffer, entry->h_name, length + 1);
    return 0;
}
