// The chunk writer of "dxenum.bin": a chunk is a 32-bit tag, a 32-bit size (header, payload and
// nested chunks) and its contents. Sizes are patched in place when a chunk closes, and a closed
// chunk's size is added to its parent's.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

struct OpenChunk {
    std::ostream* out = nullptr;
    std::streamoff start = 0;
    uint32_t tag = 0;
    uint32_t size = 0;
    OpenChunk* parent = nullptr;
};

// Begins a chunk at the stream's current offset (a root when parent is null).
OpenChunk beginChunk(std::ostream& out, uint32_t tag, OpenChunk* parent);
void writeBytes(OpenChunk& chunk, const void* bytes, size_t count);
void writeU32(OpenChunk& chunk, uint32_t value);
// A counted string: its 32-bit length, then its bytes without a terminator.
void writeCounted(OpenChunk& chunk, const char* text);
// Patches the chunk's size and adds it to the parent's.
void closeChunk(OpenChunk& chunk);
