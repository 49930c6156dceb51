// The records behind a ResourceStream: a directory entry per member, and per open member the
// layers of its stream chain.
#pragma once

#include <cstdint>
#include <istream>

#include "torvik/Collection.h"
#include "torvik/Object.h"

// The member flags of the archive format.
constexpr int32_t memberCompressed = 1;
constexpr int32_t memberEnciphered = 2;

// A member of the directory, keyed by its name.
class ArchiveEntry : public StringKey {
public:
    explicit ArchiveEntry(const String& name, int32_t offset = 0, int32_t unpacked = 0, int32_t stored = 0,
        int32_t memberFlags = 0);
    // An entry named by the text in the first `nameLength` bytes at `name` (up to a NUL).
    ArchiveEntry(const char* name, int nameLength, int32_t offset, int32_t unpacked, int32_t stored,
        int32_t memberFlags);

    int32_t dataOffset;
    int32_t unpackedSize;
    int32_t storedSize;
    int32_t flags;
};

// Owns one layer of a stream chain.
class StreamHolder : public Object {
public:
    explicit StreamHolder(std::istream* stream)
        : ownedStream(stream)
    {
    }
    ~StreamHolder() override;

private:
    std::istream* ownedStream;
};

// A stream handed out by `open`, keyed by its address, with every layer under it; destroying
// the record destroys the whole chain.
class OpenMember : public PointerKey {
public:
    explicit OpenMember(const std::istream* outermost)
        : PointerKey(outermost)
    {
    }

    // Takes one more layer over.
    void hold(std::istream* layer) { layers.put(new StreamHolder(layer)); }

private:
    ObjectList layers{true};
};
