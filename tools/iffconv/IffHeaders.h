// The two fixed input blocks the converter reads from an IFF file, the big-endian `long2`
// value and the byte-comparison routines. Integer widths are those of the 16-bit DOS program
// the tool was written as: `int` is 16 bits, `long` is 32 bits. Stands on the C++ library only.
#pragma once

#include <cstddef>
#include <cstdint>

using dosint = std::int16_t;
using doslong = std::int32_t;

// Four bytes of a big-endian 32-bit value, most significant first.
struct long2 {
    std::uint8_t hihi;
    std::uint8_t hilo;
    std::uint8_t lohi;
    std::uint8_t lolo;
};

// The first 42 bytes of the file: FORM header, form type, first chunk id and size, and the
// 22 bytes where the NAME text stands in the layout the tracker's tools write.
struct IFFheader {
    char main_id[4];
    std::uint8_t length[4];
    char type[8];
    std::uint8_t unknown[4];
    char name[22];
};
constexpr std::size_t IFFheaderSize = 42;

// The 36 bytes after IFFheader: the VHDR chunk and the BODY chunk header of that layout.
struct IFFheader2 {
    char vhdr_id[4];
    std::uint8_t unknown[4];
    std::uint8_t length[4];
    long2 ls;
    long2 llen;
    std::uint8_t unknown2[5];
    std::uint8_t volumeHiByte;
    std::uint8_t volumeLoByte;
    std::uint8_t unknown3;
    char body_id[4];
    long2 sl;
};
constexpr std::size_t IFFheader2Size = 36;

// hihi·2^24 + hilo·2^16 + lohi·2^8 + lolo as a signed 32-bit value (a set top bit is negative).
doslong stupidlong(doslong hihi, doslong hilo, doslong lohi, doslong lolo);
doslong stupidlong(const long2& value);

// Number of positions among the first `len` bytes at which s1 and s2 differ (0: equal).
// Not a lexical comparison, and a zero byte does not end it. The two are the same routine.
int strcmp4(const char* s1, const char* s2, int len);
int strcmp8(const char* s1, const char* s2, int len);

// Field by field from IFFheaderSize / IFFheader2Size bytes.
IFFheader readIFFheader(const std::uint8_t* bytes);
IFFheader2 readIFFheader2(const std::uint8_t* bytes);
