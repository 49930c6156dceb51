// Reading and filling a memory block; neither direction ever passes the block's end.
#include "resource/MemoryBuffer.h"

#include <algorithm>
#include <cstring>

MemoryBuffer::MemoryBuffer(const char* data, int size)
    : source_(data)
    , size_(data ? std::max(size, 0) : 0)
{
}

MemoryBuffer::MemoryBuffer(char* data, int size)
    : source_(data)
    , target_(data)
    , size_(data ? std::max(size, 0) : 0)
{
}

// Claims up to `size` bytes of the rest of the block; answers how many.
int MemoryBuffer::take(int size)
{
    int count = std::clamp(size, 0, size_ - position_);
    position_ += count;
    return count;
}

int MemoryBuffer::readBlock(char* buffer, int size)
{
    int from = position_;
    int count = take(size);
    if (count > 0)
        std::memcpy(buffer, source_ + from, count);
    return count;
}

int MemoryBuffer::writeBlock(const char* data, int size)
{
    if (!target_)
        return 0;
    int at = position_;
    int count = take(size);
    if (count > 0)
        std::memcpy(target_ + at, data, count);
    reportWritten(count);
    return count;
}
