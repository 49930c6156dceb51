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
    : buffer_(new char[2])
    , capacity_(2)
    , length_(0)
{
    buffer_[0] = '\0';
}

String::String(const char* text)
{
    if (!text)
        text = "";
    length_ = static_cast<int>(std::strlen(text));
    capacity_ = length_ + 1;
    buffer_ = copyOf(text, length_, capacity_);
}

String::String(const String& other)
    : buffer_(copyOf(other.buffer_, other.length_, other.length_ + 1))
    , capacity_(other.length_ + 1)
    , length_(other.length_)
{
}

String::String(double number)
{
    char text[64];
    int written = std::snprintf(text, sizeof text, "%g", number);
    length_ = written < 0 ? 0 : written;
    capacity_ = length_ + 1;
    buffer_ = copyOf(text, length_, capacity_);
}

String::~String() { delete[] buffer_; }

void String::reserve(int required)
{
    if (required <= capacity_)
        return;
    int grown = capacity_;
    while (grown < required)
        grown *= 2;
    char* buffer = copyOf(buffer_, length_, grown);
    delete[] buffer_;
    buffer_ = buffer;
    capacity_ = grown;
}

String& String::operator=(const String& other)
{
    if (this == &other)
        return *this;
    reserve(other.length_ + 1);
    std::memcpy(buffer_, other.buffer_, other.length_ + 1);
    length_ = other.length_;
    return *this;
}

String& String::operator+=(const String& other)
{
    // When `other` is this string, it is read after the growth, from the new buffer.
    const int added = other.length_;
    reserve(length_ + added + 1);
    std::memmove(buffer_ + length_, other.buffer_, added);
    length_ += added;
    buffer_[length_] = '\0';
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
    for (int i = 0; i < length_; ++i)
        crc = (crc >> 8) ^ crcTable[(crc ^ static_cast<unsigned char>(buffer_[i])) & 0xFF];
    return crc;
}
