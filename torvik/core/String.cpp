// The heap string: owned NUL-terminated buffer, doubling growth, and the CRC-32 hash that keys
// archive directories and texture names.
#include "torvik/String.h"

#include <array>
#include <cstdio>
#include <cstring>

namespace {

constexpr std::array<uint32_t, 256> makeCrcTable()
{
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t c = n;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr std::array<uint32_t, 256> crcTable = makeCrcTable();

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
    textLength = text && length > 0 ? static_cast<int>(strnlen(text, length)) : 0;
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
    uint32_t crc = 0xFFFFFFFFu;
    for (int i = 0; i < textLength; ++i)
        crc = (crc >> 8) ^ crcTable[(crc ^ static_cast<unsigned char>(characters[i])) & 0xFF];
    return crc;
}
