// The IPv4 socket address records of the connections and datagram ports.
#pragma once

#include "platform/winsock.h"

// A record for `address` (host byte order) and `port`.
sockaddr_in makeAddress(unsigned long address, unsigned short port);
// A record for the named host and `port`: null or empty names the local host, and a name that
// does not resolve gives 127.0.0.1.
sockaddr_in resolveAddress(const char* host, unsigned short port);
// Replaces the name in `buffer` by its official name: 0, -101 when it does not resolve, -102
// when the official name and its terminating zero do not fit into `size` bytes.
int canonicalHostName(char* buffer, int size);
