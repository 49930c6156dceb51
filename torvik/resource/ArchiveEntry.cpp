// The directory and open-member records.
#include "resource/ArchiveEntry.h"

// Fills in the directory records, whose name goes to the StringKey base as the key for lookups,
// and destroys the stream layers of open members.
ArchiveEntry::ArchiveEntry(
    const String& name, int32_t offset, int32_t unpacked, int32_t stored, int32_t memberFlags)
    : StringKey(name)
    , dataOffset(offset)
    , unpackedSize(unpacked)
    , storedSize(stored)
    , flags(memberFlags)
{
}

ArchiveEntry::ArchiveEntry(
    const char* name, int nameLength, int32_t offset, int32_t unpacked, int32_t stored, int32_t memberFlags)
    : StringKey(name, nameLength)
    , dataOffset(offset)
    , unpackedSize(unpacked)
    , storedSize(stored)
    , flags(memberFlags)
{
}

// A null stream does no harm, since delete ignores it.
StreamHolder::~StreamHolder() { delete ownedStream; }
