// Field-by-field reading of the two fixed input blocks, and the small helpers of the original
// program: stupidlong, strcmp4 and strcmp8.
#include "IffHeaders.h"

#include <cstring>

namespace {

// Cuts the fixed 78-byte layout into named fields and turns big-endian byte groups into signed
// numbers. readIFFheader takes the first 42 bytes and readIFFheader2 the 36 after them; each
// counts offsets from its own start and checks no length, so the caller must supply enough bytes.
// The long2 fields stay raw bytes until stupidlong combines them.
long2 readLong2(const std::uint8_t* bytes) { return {bytes[0], bytes[1], bytes[2], bytes[3]}; }

int countDifferences(const char* s1, const char* s2, int len)
{
    int differ = 0;
    for (int i = 0; i < len; ++i)
        if (s1[i] != s2[i])
            ++differ;
    return differ;
}

}  // namespace

// Bytes 0, 1, 2, 3 give 65536 + 512 + 3 = 66051; four bytes of 255 give -1.
doslong stupidlong(doslong hihi, doslong hilo, doslong lohi, doslong lolo)
{
    // A 32-bit long wraps into the sign bit; unsigned arithmetic gives that without overflow.
    std::uint32_t value = (static_cast<std::uint32_t>(hihi) << 24) + (static_cast<std::uint32_t>(hilo) << 16)
        + (static_cast<std::uint32_t>(lohi) << 8) + static_cast<std::uint32_t>(lolo);
    return static_cast<doslong>(value);
}

doslong stupidlong(const long2& value) { return stupidlong(value.hihi, value.hilo, value.lohi, value.lolo); }

int strcmp4(const char* s1, const char* s2, int len) { return countDifferences(s1, s2, len); }

int strcmp8(const char* s1, const char* s2, int len) { return countDifferences(s1, s2, len); }

IFFheader readIFFheader(const std::uint8_t* bytes)
{
    IFFheader header;
    std::memcpy(header.main_id, bytes + 0, 4);
    std::memcpy(header.length, bytes + 4, 4);
    // Eight bytes span the form type and the first chunk's id, which lets prepareInput compare
    // both with 8SVXNAME at once.
    std::memcpy(header.type, bytes + 8, 8);
    std::memcpy(header.unknown, bytes + 16, 4);
    std::memcpy(header.name, bytes + 20, 22);
    return header;
}

IFFheader2 readIFFheader2(const std::uint8_t* bytes)
{
    IFFheader2 header;
    std::memcpy(header.vhdr_id, bytes + 0, 4);
    std::memcpy(header.unknown, bytes + 4, 4);
    std::memcpy(header.length, bytes + 8, 4);
    header.ls = readLong2(bytes + 12);
    header.llen = readLong2(bytes + 16);
    std::memcpy(header.unknown2, bytes + 20, 5);
    // These are the middle two bytes of the 32-bit VHDR volume: 1.0 is stored as 00 01 00 00,
    // giving 1 and 0.
    header.volumeHiByte = bytes[25];
    header.volumeLoByte = bytes[26];
    header.unknown3 = bytes[27];
    std::memcpy(header.body_id, bytes + 28, 4);
    // The BODY size as stated, from which prepareInput derives mennyi.
    header.sl = readLong2(bytes + 32);
    return header;
}
