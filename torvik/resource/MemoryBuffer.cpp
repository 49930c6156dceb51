// Reading and filling a memory block; neither direction ever passes the block's end.
#include "resource/MemoryBuffer.h"

#include <algorithm>
#include <cstring>

MemoryBuffer::MemoryBuffer(const char* data, int size)
    : source(data)
    , length(data ? std::max(size, 0) : 0)
{
}

MemoryBuffer::MemoryBuffer(char* data, int size)
    : source(data)
    , target(data)
    , length(data ? std::max(size, 0) : 0)
{
}

// Claims up to `size` bytes of the rest of the block; answers how many.
int MemoryBuffer::take(int size)
{
    int count = std::clamp(size, 0, length - position);
    position += count;
    return count;
}

int MemoryBuffer::readBlock(char* buffer, int size)
{
    int from = position;
    int count = take(size);
    if (count > 0)
        std::memcpy(buffer, source + from, count);
    return count;
}

int MemoryBuffer::writeBlock(const char* data, int size)
{
    if (!target)
        return 0;
    int at = position;
    int count = take(size);
    if (count > 0)
        std::memcpy(target + at, data, count);
    reportWritten(count);
    return count;
}
