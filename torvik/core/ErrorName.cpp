// getErrorName: the symbolic name of any result code the library hands out or logs, so that a
// program can print it. The library's own codes and the platform's results that the DirectDraw
// table does not hold are kept here, each table sorted by value and searched by halving; the
// DirectDraw and Direct3D names come from the table the log uses.
#include "core/DXErrorName.h"
#include "platform/dinput.h"
#include "platform/dsound.h"
#include "platform/winsock.h"
#include "torvik/Report.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>

namespace {

// One row of a lookup table. The names are string literals, so the pointers handed out stay valid
// for the whole run and nobody frees them.
struct NamedCode {
    // Signed, so failure results with the top bit set sort as negative numbers: 0x80004002 is
    // -2147467262. The tables have to be ordered by this signed value, not by the hexadecimal one.
    int32_t code;
    const char* name;
};

// Has to match, letter for letter, the text getDXErrorName returns for a code it doesn't know.
// getErrorName compares the two to decide whether to go on searching.
constexpr const char* unknown = "Unknown";

// Narrows a result to the 32-bit signed form of the tables. Being constexpr, it lets the tables be
// built, and their order checked, at compile time.
constexpr int32_t hr(HRESULT result) { return static_cast<int32_t>(result); }

// The library's own results (the named ones of the public headers keep their names here).
constexpr NamedCode libraryNames[] = {
    {-1123, "TORVIK_NO_FRAME"},
    {-1122, "TORVIK_CANNOT_OFFER"},
    {-1121, "TORVIK_CLIPPED_AWAY"},
    {-1120, "TORVIK_OUT_OF_MEMORY"},
    {-1119, "TORVIK_SOURCE_ENDED"},
    {-1118, "TORVIK_MEMBER_EXISTS"},
    {-1117, "TORVIK_NOT_WRITING"},
    {-1116, "TORVIK_SIZE_MISMATCH"},
    {-1113, "TORVIK_NOT_24_BIT"},
    {-1112, "TORVIK_STREAM_ENDED"},
    {-1110, "TORVIK_MATERIAL_REFUSED"},
    {-1109, "TORVIK_OUTSIDE_CLIP"},
    {-1108, "TORVIK_NO_DC"},
    {-1107, "TORVIK_LOCKED"},
    {-1106, "TORVIK_NOT_LOCKED"},
    {-1105, "TORVIK_NO_SURFACE"},
    {-1104, "TORVIK_NO_MATERIAL"},
    {-1102, "TORVIK_NO_3D_DEVICE"},
    {-1101, "TORVIK_NO_ZBUFFER"},
};

// DirectSound, DirectInput and COM results beyond the DirectDraw table, sorted by value as
// signed 32-bit numbers.
constexpr NamedCode platformNames[] = {
    {hr(E_NOINTERFACE), "E_NOINTERFACE"},
    {hr(E_POINTER), "E_POINTER"},
    {hr(DSERR_NOAGGREGATION), "DSERR_NOAGGREGATION"},
    {hr(DIERR_DEVICENOTREG), "DIERR_DEVICENOTREG"},
    {hr(DIERR_NOTBUFFERED), "DIERR_NOTBUFFERED"},
    {hr(DIERR_OBJECTNOTFOUND), "DIERR_OBJECTNOTFOUND"},
    {hr(DIERR_OTHERAPPHASPRIO), "DIERR_OTHERAPPHASPRIO"},
    {hr(DIERR_NOTACQUIRED), "DIERR_NOTACQUIRED"},
    {hr(DIERR_NOTINITIALIZED), "DIERR_NOTINITIALIZED"},
    {hr(DIERR_INPUTLOST), "DIERR_INPUTLOST"},
    {hr(DIERR_ACQUIRED), "DIERR_ACQUIRED"},
    {hr(DIERR_OLDDIRECTINPUTVERSION), "DIERR_OLDDIRECTINPUTVERSION"},
    {hr(DIERR_BETADIRECTINPUTVERSION), "DIERR_BETADIRECTINPUTVERSION"},
    {hr(DSERR_ALLOCATED), "DSERR_ALLOCATED"},
    {hr(DSERR_CONTROLUNAVAIL), "DSERR_CONTROLUNAVAIL"},
    {hr(DSERR_INVALIDCALL), "DSERR_INVALIDCALL"},
    {hr(DSERR_PRIOLEVELNEEDED), "DSERR_PRIOLEVELNEEDED"},
    {hr(DSERR_BADFORMAT), "DSERR_BADFORMAT"},
    {hr(DSERR_NODRIVER), "DSERR_NODRIVER"},
    {hr(DSERR_ALREADYINITIALIZED), "DSERR_ALREADYINITIALIZED"},
    {hr(DSERR_BUFFERLOST), "DSERR_BUFFERLOST"},
    {hr(DSERR_OTHERAPPHASPRIO), "DSERR_OTHERAPPHASPRIO"},
    {hr(DSERR_UNINITIALIZED), "DSERR_UNINITIALIZED"},
};

// Windows Sockets error numbers.
constexpr NamedCode socketNames[] = {
    {WSAEINTR, "WSAEINTR"},
    {WSAEBADF, "WSAEBADF"},
    {WSAEACCES, "WSAEACCES"},
    {WSAEFAULT, "WSAEFAULT"},
    {WSAEINVAL, "WSAEINVAL"},
    {WSAEMFILE, "WSAEMFILE"},
    {WSAEWOULDBLOCK, "WSAEWOULDBLOCK"},
    {WSAEINPROGRESS, "WSAEINPROGRESS"},
    {WSAEALREADY, "WSAEALREADY"},
    {WSAENOTSOCK, "WSAENOTSOCK"},
    {WSAEDESTADDRREQ, "WSAEDESTADDRREQ"},
    {WSAEMSGSIZE, "WSAEMSGSIZE"},
    {WSAEPROTOTYPE, "WSAEPROTOTYPE"},
    {WSAENOPROTOOPT, "WSAENOPROTOOPT"},
    {WSAEPROTONOSUPPORT, "WSAEPROTONOSUPPORT"},
    {WSAESOCKTNOSUPPORT, "WSAESOCKTNOSUPPORT"},
    {WSAEOPNOTSUPP, "WSAEOPNOTSUPP"},
    {WSAEPFNOSUPPORT, "WSAEPFNOSUPPORT"},
    {WSAEAFNOSUPPORT, "WSAEAFNOSUPPORT"},
    {WSAEADDRINUSE, "WSAEADDRINUSE"},
    {WSAEADDRNOTAVAIL, "WSAEADDRNOTAVAIL"},
    {WSAENETDOWN, "WSAENETDOWN"},
    {WSAENETUNREACH, "WSAENETUNREACH"},
    {WSAENETRESET, "WSAENETRESET"},
    {WSAECONNABORTED, "WSAECONNABORTED"},
    {WSAECONNRESET, "WSAECONNRESET"},
    {WSAENOBUFS, "WSAENOBUFS"},
    {WSAEISCONN, "WSAEISCONN"},
    {WSAENOTCONN, "WSAENOTCONN"},
    {WSAESHUTDOWN, "WSAESHUTDOWN"},
    {WSAETOOMANYREFS, "WSAETOOMANYREFS"},
    {WSAETIMEDOUT, "WSAETIMEDOUT"},
    {WSAECONNREFUSED, "WSAECONNREFUSED"},
    {WSAELOOP, "WSAELOOP"},
    {WSAENAMETOOLONG, "WSAENAMETOOLONG"},
    {WSAEHOSTDOWN, "WSAEHOSTDOWN"},
    {WSAEHOSTUNREACH, "WSAEHOSTUNREACH"},
    {WSASYSNOTREADY, "WSASYSNOTREADY"},
    {WSAVERNOTSUPPORTED, "WSAVERNOTSUPPORTED"},
    {WSANOTINITIALISED, "WSANOTINITIALISED"},
    {WSAHOST_NOT_FOUND, "WSAHOST_NOT_FOUND"},
    {WSATRY_AGAIN, "WSATRY_AGAIN"},
    {WSANO_RECOVERY, "WSANO_RECOVERY"},
    {WSANO_DATA, "WSANO_DATA"},
};

// Accepts equal neighbours, so a duplicated code would pass. The search would then return the
// first of the two names.
constexpr bool sorted(const NamedCode* begin, const NamedCode* end)
{
    return std::is_sorted(begin, end, [](const NamedCode& a, const NamedCode& b) { return a.code < b.code; });
}
// An entry added in the wrong place stops the build here. Without the check, the halving search
// could silently miss codes that are in the table.
static_assert(sorted(std::begin(libraryNames), std::end(libraryNames)), "the search needs sorted tables");
static_assert(sorted(std::begin(platformNames), std::end(platformNames)), "the search needs sorted tables");
static_assert(sorted(std::begin(socketNames), std::end(socketNames)), "the search needs sorted tables");

// Taking the array by reference keeps its length, so no caller passes a count. A missing code
// gives null, which lets getErrorName move on to its next table.
template <size_t N> const char* find(const NamedCode (&table)[N], int32_t code)
{
    const NamedCode* end = std::end(table);
    // Finds the first entry not below the wanted code, which need not be a match. Among the
    // library's names, -1115 lands on -1113, so the codes differ and the answer is null. -1100
    // lies past the last entry and gives the end.
    const NamedCode* found = std::lower_bound(std::begin(table), end, code,
        [](const NamedCode& entry, int32_t wanted) { return entry.code < wanted; });
    // The end has to be ruled out first, because there is no entry there to read.
    return found != end && found->code == code ? found->name : nullptr;
}

}  // namespace

// The first table that knows the code wins, so the order of the searches decides any overlap.
// WSAECONNRESET (10054), for example, passes through the three earlier lookups before the socket
// table names it. The result is never null.
const char* getErrorName(int code)
{
    if (const char* name = find(libraryNames, code))
        return name;
    // This lookup reports a miss with a text instead of null. The characters are compared because
    // equal literals in different source files need not share an address.
    if (const char* name = getDXErrorName(code); std::strcmp(name, unknown) != 0)
        return name;
    if (const char* name = find(platformNames, code))
        return name;
    if (const char* name = find(socketNames, code))
        return name;
    return unknown;
}
