// getErrorName, the exported names of result codes: the library's own, the platform's (by the
// names the log gives them) and the socket error numbers; "Unknown" for anything else.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "core/DXErrorName.h"
#include "platform/dinput.h"
#include "platform/dsound.h"
#include "platform/winsock.h"
#include "torvik/Drawable.h"
#include "torvik/Report.h"

namespace {

TEST(ErrorNameTest, LibraryPlatformAndSocketCodes)
{
    // Codes with the top bit set need the cast to become negative ints; -2147024809 is 0x80070057
    // written in decimal. A value shared by two families has a single name: DSERR_OUTOFMEMORY
    // answers with the DirectDraw one. The library's codes have gaps, so -1103 is unknown although
    // it lies between named codes.
    struct Case {
        int code;
        const char* name;
    } cases[] = {
        {TORVIK_NO_SURFACE, "TORVIK_NO_SURFACE"},
        {TORVIK_NOT_LOCKED, "TORVIK_NOT_LOCKED"},
        {TORVIK_LOCKED, "TORVIK_LOCKED"},
        {TORVIK_NO_DC, "TORVIK_NO_DC"},
        {TORVIK_OUTSIDE_CLIP, "TORVIK_OUTSIDE_CLIP"},
        {TORVIK_STREAM_ENDED, "TORVIK_STREAM_ENDED"},
        {TORVIK_NOT_24_BIT, "TORVIK_NOT_24_BIT"},
        {TORVIK_SIZE_MISMATCH, "TORVIK_SIZE_MISMATCH"},
        {TORVIK_CLIPPED_AWAY, "TORVIK_CLIPPED_AWAY"},
        {TORVIK_CANNOT_OFFER, "TORVIK_CANNOT_OFFER"},
        {-1101, "TORVIK_NO_ZBUFFER"},
        {-1117, "TORVIK_NOT_WRITING"},
        {-1118, "TORVIK_MEMBER_EXISTS"},
        {-1119, "TORVIK_SOURCE_ENDED"},
        {-1120, "TORVIK_OUT_OF_MEMORY"},
        {-1123, "TORVIK_NO_FRAME"},
        {-2147024809, "DDERR_INVALIDPARAMS"},
        {static_cast<int>(0x887601C2u), "DDERR_SURFACELOST"},
        {static_cast<int>(0x88760802u), "D3DERR_COLORKEYATTACHED"},
        {DSERR_BUFFERLOST, "DSERR_BUFFERLOST"},
        {DSERR_BADFORMAT, "DSERR_BADFORMAT"},
        {DSERR_OUTOFMEMORY, "DDERR_OUTOFMEMORY"},
        {DIERR_INPUTLOST, "DIERR_INPUTLOST"},
        {DIERR_NOTACQUIRED, "DIERR_NOTACQUIRED"},
        {E_NOINTERFACE, "E_NOINTERFACE"},
        {WSAECONNRESET, "WSAECONNRESET"},
        {WSAEWOULDBLOCK, "WSAEWOULDBLOCK"},
        {WSAEADDRNOTAVAIL, "WSAEADDRNOTAVAIL"},
        {WSAEINTR, "WSAEINTR"},
        {WSANO_DATA, "WSANO_DATA"},
        {0, "Unknown"},
        {1, "Unknown"},
        {-1, "Unknown"},
        {-1103, "Unknown"},
        {-1124, "Unknown"},
        {-1100, "Unknown"},
        {10000, "Unknown"},
        {static_cast<int>(0x88760000u), "Unknown"},
        {INT32_MIN, "Unknown"},
        {INT32_MAX, "Unknown"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(getErrorName(c.code), c.name) << c.code;
}

TEST(ErrorNameTest, PlatformResultsHaveTheNamesTheLogGivesThem)
{
    // Every code the log names after a failed platform call has that name here too.
    int named = 0;
    // 0x900 is 2304, which takes in offset 2086, the highest one named in the DXErrorName cases.
    for (uint32_t n = 0; n < 0x900; ++n) {
        // Going through int32_t gives a negative long, which getDXErrorName matches by its low 32
        // bits. The same value then fits the int that getErrorName takes.
        long code = static_cast<long>(static_cast<int32_t>(0x88760000u + n));
        const char* logged = getDXErrorName(code);
        // The check runs in one direction: a code the log cannot name is passed over, whatever
        // getErrorName says of it.
        if (std::string(logged) == "Unknown")
            continue;
        ++named;
        EXPECT_STREQ(getErrorName(static_cast<int>(code)), logged) << n;
    }
    // Without this count the loop would also pass if every code were unknown.
    EXPECT_EQ(named, 180) << "the DirectDraw and Direct3D codes of the table";
}

}  // namespace
