// Name resolution and byte order of the Windows Sockets stand-in. gethostbyname answers in
// storage of the calling thread, as the original platform does, so concurrent callers never
// see each other's results.
#include "platform/winsock.h"

#include "host/Fault.h"
#include "sock/PosixSocket.h"
#include "sock/SocketTable.h"

#include <bit>
#include <string>
#include <vector>

namespace {

// Backing store for one answer. The pointers in entry lead into the other members, so a hostent
// handed out stays usable only until the same thread's next lookup rewrites them or the thread
// ends.
struct HostRecord {
    std::string name;
    std::vector<uint32_t> addresses;
    std::vector<char*> addressList;
    char* aliasList[1] = {nullptr};
    hostent entry{};
};

thread_local HostRecord lastHost;

}  // namespace

hostent* gethostbyname(const char* name)
{
    using namespace platform::sock;
    if (!started()) {
        setLastError(WSANOTINITIALISED);
        return nullptr;
    }
    if (HRESULT injected = platform::fault::take("gethostbyname")) {
        setLastError(injected);
        return nullptr;
    }
    HostRecord& record = lastHost;
    if (int error = resolve(name, &record.name, &record.addresses)) {
        setLastError(error);
        return nullptr;
    }
    // The pointers are taken only once resolve has finished filling addresses, since a growing
    // vector would move its elements and leave them dangling. Two addresses give a list of three
    // entries, the last null to mark the end.
    record.addressList.clear();
    for (uint32_t& address : record.addresses)
        record.addressList.push_back(reinterpret_cast<char*>(&address));
    record.addressList.push_back(nullptr);
    record.entry.h_name = record.name.data();
    record.entry.h_aliases = record.aliasList;
    record.entry.h_addrtype = AF_INET;
    record.entry.h_length = sizeof(uint32_t);
    record.entry.h_addr_list = record.addressList.data();
    return &record.entry;
}

uint16_t htons(uint16_t value)
{
    // On a little-endian host 0x1234 becomes 0x3412: the shifts run in int, and the cast drops the
    // bits that value << 8 pushes above the low sixteen.
    return std::endian::native == std::endian::little ? static_cast<uint16_t>((value >> 8) | (value << 8))
                                                      : value;
}

uint16_t ntohs(uint16_t value) { return htons(value); }

uint32_t htonl(uint32_t value)
{
    if constexpr (std::endian::native == std::endian::big)
        return value;
    // 0x7F000001 becomes 0x0100007F. Swapping twice restores the value, so ntohl can reuse this.
    return (value >> 24) | ((value >> 8) & 0x0000FF00u) | ((value << 8) & 0x00FF0000u) | (value << 24);
}

uint32_t ntohl(uint32_t value) { return htonl(value); }
