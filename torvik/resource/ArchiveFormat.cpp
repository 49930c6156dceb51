// Little-endian integers of the archive format, byte by byte whatever the machine's order.
#include "resource/ArchiveFormat.h"

// Turns 32-bit integers into four bytes, lowest first, and back, so 0x01020304 is stored as 04 03
// 02 01.
bool readInt32(std::istream& in, int32_t& value)
{
    unsigned char bytes[4];
    in.read(reinterpret_cast<char*>(bytes), 4);
    // A cut read leaves value untouched.
    if (in.gcount() != 4)
        return false;
    value = static_cast<int32_t>(
        uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24);
    return true;
}

void writeInt32(std::ostream& out, int32_t value)
{
    // Shifts work on the unsigned form; -2 goes out as FE FF FF FF.
    uint32_t bits = static_cast<uint32_t>(value);
    char bytes[4] = {static_cast<char>(bits), static_cast<char>(bits >> 8), static_cast<char>(bits >> 16),
        static_cast<char>(bits >> 24)};
    out.write(bytes, 4);
}
