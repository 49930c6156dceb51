// A window on a source stream: reads stop at the limit, whatever the source still holds, so a
// member never hands out bytes of its neighbours.
#include "resource/SliceBuffer.h"

#include <algorithm>

SliceBuffer::SliceBuffer(std::istream* from, int length)
    : source(from)
    , limit(std::max(length, 0))
{
}

int SliceBuffer::readBlock(char* buffer, int size)
{
    if (!source || size <= 0 || consumed >= limit)
        return 0;
    source->read(buffer, std::min(size, limit - consumed));
    int got = static_cast<int>(source->gcount());
    consumed += got;
    return got;
}
