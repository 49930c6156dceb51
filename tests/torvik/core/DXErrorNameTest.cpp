// Symbolic names of DirectX result codes: exact matches only, "Unknown" for everything else, and
// `long` codes matched by their low 32 bits.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "core/DXErrorName.h"

namespace {

TEST(DXErrorNameTest, NamesOfKnownAndUnknownCodes)
{
    struct Case {
        long code;
        const char* name;
    };
    // Where long has 64 bits, the plain literals arrive with zeros in the upper half, while the
    // last two cases arrive as negative numbers such as 0xFFFFFFFF887601C2. Both forms must find
    // the same name. Several unnamed codes sit close to named ones, such as 776 beside 775.
    const Case cases[] = {
        {0, "Unknown"},
        {1, "Unknown"},
        {0x7FFFFFFF, "Unknown"},
        {-1, "Unknown"},
        {0x80004005L, "DDERR_GENERIC"},
        {0x80004001L, "DDERR_UNSUPPORTED"},
        {0x800401F0L, "DDERR_NOTINITIALIZED"},
        {0x8007000EL, "DDERR_OUTOFMEMORY"},
        {0x80070057L, "DDERR_INVALIDPARAMS"},
        {0x88760802L, "D3DERR_COLORKEYATTACHED"},
        {0x887601C2L, "DDERR_SURFACELOST"},
        {0x88760005L, "DDERR_ALREADYINITIALIZED"},
        {0x88760000L + 255, "DDERR_NOTFOUND"},
        {0x88760000L + 212, "DDERR_NOCOOPERATIVELEVELSET"},
        {0x88760000L + 775, "D3DERR_NOCURRENTVIEWPORT"},
        {0x88760000L + 2086, "D3DERR_CONFLICTINGTEXTUREPALETTE"},
        {0x88760000L + 2080, "Unknown"},
        {0x88760000L, "Unknown"},
        {0x88760000L + 776, "Unknown"},
        {0x887A0001L, "Unknown"},
        // An HRESULT that arrives sign-extended in a 64-bit long is the same code.
        {static_cast<long>(static_cast<int32_t>(0x887601C2u)), "DDERR_SURFACELOST"},
        {static_cast<long>(static_cast<int32_t>(0x80004005u)), "DDERR_GENERIC"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(getDXErrorName(c.code), c.name) << std::hex << c.code;
}

TEST(DXErrorNameTest, NamesExactly185DistinctCodes)
{
    // named counts codes and the set counts different names; both reaching 185 proves that no two
    // codes share a name.
    std::set<std::string> names;
    int named = 0;
    auto look = [&](long code) {
        const char* name = getDXErrorName(code);
        // A failed assertion returns from the lambda, so no std::string is built from a null
        // pointer.
        ASSERT_NE(name, nullptr);
        if (std::string(name) != "Unknown") {
            ++named;
            names.insert(name);
            const bool direct
                = std::string(name).rfind("DDERR_", 0) == 0 || std::string(name).rfind("D3DERR_", 0) == 0;
            EXPECT_TRUE(direct) << name;
        }
    };
    for (long n = 0; n < 0x10000; ++n)
        look(0x88760000L + n);
    // These three ranges hold the named codes outside 0x8876xxxx that the cases above list, such
    // as 0x80004005, 0x800401F0 and 0x80070057.
    for (long n = 0; n < 0x10000; ++n) {
        look(0x80000000L + n);
        look(0x80040000L + n);
        look(0x80070000L + n);
    }
    EXPECT_EQ(named, 185);
    EXPECT_EQ(names.size(), 185u);
}

TEST(DXErrorNameTest, NameIsTheSameStaticText)
{
    // The pointers themselves are compared, so a caller may keep the result without copying or
    // freeing it. Codes 3 and 4 share the one "Unknown" text.
    EXPECT_EQ(getDXErrorName(0x887601C2L), getDXErrorName(0x887601C2L));
    EXPECT_EQ(getDXErrorName(3), getDXErrorName(4));
}

}  // namespace
