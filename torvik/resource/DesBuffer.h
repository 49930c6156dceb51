// The DES buffers of DecipherInput and EncipherOutput; the one place the library calls Nettle.
//
// A member of n bytes is stored as floor(n / 8) blocks enciphered with single DES in ECB mode
// followed by the n mod 8 remaining bytes unchanged: no filler, no length field. The key is the
// first 8 bytes of the key text; a shorter text is padded with zero bytes.
#pragma once

#include <istream>
#include <memory>
#include <ostream>

#include "torvik/FilterBuffer.h"

// Deciphers what is read from `source`.
std::unique_ptr<FilterBuffer> newDecipherBuffer(std::istream* source, const char* key);
// Enciphers what is written onto `sink`; the unenciphered tail goes out when the buffer is
// destroyed.
std::unique_ptr<FilterBuffer> newEncipherBuffer(std::ostream* sink, const char* key);
