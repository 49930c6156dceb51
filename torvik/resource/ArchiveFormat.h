// The byte layout of archive members: 32-bit two's complement little-endian integers, and the
// member header (name length, name, data offset, unpacked size, stored size, flags).
#pragma once

#include "platform/endian.h"

#include <cstdint>
#include <istream>
#include <ostream>

// The header size without the name bytes.
constexpr int32_t memberHeaderFixed = 20;
// The name bytes the directory keeps of a longer name; the rest is skipped.
constexpr int32_t longestMemberName = 1000;

// Reads one integer; false when the stream ended first.
inline bool readInt32(std::istream& in, int32_t& value)
{
    uint32_t bits;
    if (!platform::le::read32(in, bits))
        return false;
    value = static_cast<int32_t>(bits);
    return true;
}

inline void writeInt32(std::ostream& out, int32_t value)
{
    platform::le::write32(out, static_cast<uint32_t>(value));
}
