// A window on a source stream: reads stop at the limit, whatever the source still holds, so a
// member never hands out bytes of its neighbours.
#include "resource/SliceBuffer.h"

#include <algorithm>

SliceBuffer::SliceBuffer(std::istream* source, int limit)
    : source_(source)
    , limit_(std::max(limit, 0))
{
}

int SliceBuffer::readBlock(char* buffer, int size)
{
    if (!source_ || size <= 0 || consumed_ >= limit_)
        return 0;
    source_->read(buffer, std::min(size, limit_ - consumed_));
    int got = static_cast<int>(source_->gcount());
    consumed_ += got;
    return got;
}
