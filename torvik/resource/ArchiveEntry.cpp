// The directory and open-member records.
#include "resource/ArchiveEntry.h"

ArchiveEntry::ArchiveEntry(
    const String& name, int32_t dataOffset, int32_t unpackedSize, int32_t storedSize, int32_t flags)
    : StringKey(name)
    , dataOffset(dataOffset)
    , unpackedSize(unpackedSize)
    , storedSize(storedSize)
    , flags(flags)
{
}

StreamHolder::~StreamHolder() { delete stream_; }
