// The library's heap string: a NUL-terminated buffer that the string owns, with its capacity and
// length. Growth doubles the capacity, so repeated appends cost amortised constant time; the
// capacity never shrinks. The hash is the CRC-32 of the text without the final inversion.
#pragma once

#include <cstdint>

#include "torvik/Export.h"

// A growable, NUL-terminated text that owns its buffer.
class TORVIK_API String {
public:
    // The empty text (capacity 2).
    String();
    // A copy of `text` (capacity = its length + 1); a null `text` gives the empty text.
    String(const char* text);
    // A copy of the text in the first `length` bytes of `text`, up to a NUL among them
    // (capacity = the copied length + 1).
    String(const char* text, int length);
    // A copy of the other string's text (capacity = its length + 1).
    String(const String& other);
    // The number formatted as printf's "%g" does: 3.0 reads "3", 0.5 reads "0.5".
    explicit String(double number);
    virtual ~String();

    // Copies the other's text, growing the capacity when needed.
    String& operator=(const String& other);
    // Appends the other's text (which may be this string itself).
    String& operator+=(const String& other);
    // A new string: a copy of this one with `other` appended.
    String operator+(const String& other) const;

    // The NUL-terminated text, owned by the string.
    const char* c_str() const { return characters; }
    // The number of characters, without the NUL.
    int length() const { return textLength; }
    // The size of the buffer in bytes (always at least length() + 1).
    int capacity() const { return bufferCapacity; }

    // CRC-32 of the text bytes (reflected polynomial 0xEDB88320, start 0xFFFFFFFF, no final
    // inversion): the empty text hashes to 0xFFFFFFFF.
    uint32_t hash() const;

private:
    void reserve(int required);

    char* characters;
    int bufferCapacity;
    int textLength;
};
