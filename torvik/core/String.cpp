// The heap string: owned NUL-terminated buffer, doubling growth, and the CRC-32 hash that keys
// archive directories and texture names.
#include "torvik/String.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "platform/endian.h"

namespace {

// The byte-at-a-time CRC table first, then seven more: table k advances a byte's contribution by
// k further zero bytes, so eight bytes fold into the CRC in one step (slicing by eight).
using CrcTables = std::array<std::array<uint32_t, 256>, 8>;

// Table 0 runs each byte value through eight single-bit steps, shifting right because the low bit
// is taken first. It must be complete before the other tables, which look up in it.
constexpr CrcTables makeCrcTables()
{
    CrcTables tables{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        tables[0][n] = c;
    }
    // Table k is table k-1 pushed through one more zero byte, so k must rise from 1.
    for (size_t k = 1; k < tables.size(); ++k)
        for (uint32_t n = 0; n < 256; ++n)
            tables[k][n] = (tables[k - 1][n] >> 8) ^ tables[0][tables[k - 1][n] & 0xFF];
    return tables;
}

constexpr CrcTables crcTables = makeCrcTables();

// `capacity` must be at least length + 1 for the terminator; `text` itself need not be terminated.
// The caller owns the buffer.
char* copyOf(const char* text, int length, int capacity)
{
    char* buffer = new char[capacity];
    std::memcpy(buffer, text, length);
    buffer[length] = '\0';
    return buffer;
}

}  // namespace

String::String()
    : characters(new char[2])
    , bufferCapacity(2)
    , textLength(0)
{
    characters[0] = '\0';
}

String::String(const char* text)
{
    if (!text)
        text = "";
    textLength = static_cast<int>(std::strlen(text));
    bufferCapacity = textLength + 1;
    characters = copyOf(text, textLength, bufferCapacity);
}

String::String(const char* text, int length)
{
    textLength = 0;
    if (text && length > 0) {
        // The text ends at the first NUL within `length`: five characters of which the third is
        // NUL give a length of 2.
        const void* nul = std::memchr(text, '\0', length);
        textLength = nul ? static_cast<int>(static_cast<const char*>(nul) - text) : length;
    }
    bufferCapacity = textLength + 1;
    characters = copyOf(text ? text : "", textLength, bufferCapacity);
}

String::String(const String& other)
    : characters(copyOf(other.characters, other.textLength, other.textLength + 1))
    , bufferCapacity(other.textLength + 1)
    , textLength(other.textLength)
{
}

String::String(double number)
{
    char text[64];
    // %g keeps six significant digits, so 1234567 becomes "1.23457e+06". That fits the array with
    // room to spare, so `written` is the true length.
    int written = std::snprintf(text, sizeof text, "%g", number);
    textLength = written < 0 ? 0 : written;
    bufferCapacity = textLength + 1;
    characters = copyOf(text, textLength, bufferCapacity);
}

String::~String() { delete[] characters; }

void String::reserve(int required)
{
    if (required <= bufferCapacity)
        return;
    // Each constructor leaves a capacity of at least 1, so doubling makes progress: from 6, a need
    // of 20 gives 12, then 24.
    int grown = bufferCapacity;
    while (grown < required)
        grown *= 2;
    char* buffer = copyOf(characters, textLength, grown);
    delete[] characters;
    characters = buffer;
    bufferCapacity = grown;
}

String& String::operator=(const String& other)
{
    if (this == &other)
        return *this;
    reserve(other.textLength + 1);
    std::memcpy(characters, other.characters, other.textLength + 1);
    textLength = other.textLength;
    return *this;
}

String& String::operator+=(const String& other)
{
    // When `other` is this string, it is read after the growth, from the new buffer.
    const int added = other.textLength;
    reserve(textLength + added + 1);
    std::memmove(characters + textLength, other.characters, added);
    textLength += added;
    // Only the characters were moved, so the terminator is written here; a non-empty string
    // appended to itself has overwritten its old one.
    characters[textLength] = '\0';
    return *this;
}

String String::operator+(const String& other) const
{
    String sum(*this);
    sum += other;
    return sum;
}

uint32_t String::hash() const
{
    const CrcTables& t = crcTables;
    const auto* bytes = reinterpret_cast<const uint8_t*>(characters);
    uint32_t crc = 0xFFFFFFFFu;
    int i = 0;
    // Takes eight bytes at a time, then four, then singles: 15 bytes go as 8, 4 and three singles,
    // with the same result as a CRC done byte by byte.
    for (; i + 8 <= textLength; i += 8) {
        // The running CRC overlaps only the first four bytes. The first byte has seven after it in
        // the group, hence table 7; the last has none, hence table 0.
        uint32_t low = crc ^ platform::le::get32(bytes + i);
        uint32_t high = platform::le::get32(bytes + i + 4);
        crc = t[7][low & 0xFF] ^ t[6][(low >> 8) & 0xFF] ^ t[5][(low >> 16) & 0xFF] ^ t[4][low >> 24]
            ^ t[3][high & 0xFF] ^ t[2][(high >> 8) & 0xFF] ^ t[1][(high >> 16) & 0xFF] ^ t[0][high >> 24];
    }
    if (i + 4 <= textLength) {
        crc ^= platform::le::get32(bytes + i);
        crc = t[3][crc & 0xFF] ^ t[2][(crc >> 8) & 0xFF] ^ t[1][(crc >> 16) & 0xFF] ^ t[0][crc >> 24];
        i += 4;
    }
    for (; i < textLength; ++i)
        crc = (crc >> 8) ^ t[0][(crc ^ bytes[i]) & 0xFF];
    // No final inversion is applied, so the value is the bitwise complement of the usual CRC-32.
    return crc;
}
