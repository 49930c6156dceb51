// Little-endian integers in bytes, vectors and streams, byte by byte whatever the machine's own
// order: the one reader and writer of every file format and record the kit and its tests read and
// write. Internal to the kit and its tests; not installed.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <vector>

namespace platform::le {

inline uint16_t get16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | at[1] << 8); }

inline uint32_t get32(const uint8_t* at)
{
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

inline void put16(uint8_t* at, uint16_t value)
{
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

inline void put32(uint8_t* at, uint32_t value)
{
    put16(at, static_cast<uint16_t>(value));
    put16(at + 2, static_cast<uint16_t>(value >> 16));
}

inline void append16(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

inline void append32(std::vector<uint8_t>& out, uint32_t value)
{
    append16(out, static_cast<uint16_t>(value));
    append16(out, static_cast<uint16_t>(value >> 16));
}

// Reads one 32-bit integer; false (and `value` unchanged) when the stream ended first.
inline bool read32(std::istream& in, uint32_t& value)
{
    uint8_t bytes[4];
    in.read(reinterpret_cast<char*>(bytes), 4);
    if (in.gcount() != 4)
        return false;
    value = get32(bytes);
    return true;
}

inline void write32(std::ostream& out, uint32_t value)
{
    uint8_t bytes[4];
    put32(bytes, value);
    out.write(reinterpret_cast<const char*>(bytes), 4);
}

}  // namespace platform::le
