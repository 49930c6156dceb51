// The chunk writer of "dxenum.bin" (see ChunkWriter.h).
#include "core/ChunkWriter.h"

#include "platform/endian.h"

#include <cstring>

using platform::le::write32;

// Writes nested chunks whose sizes are known only at the end: the header goes out with a
// provisional size of 8, and `closeChunk` rewrites it. The stream must be seekable, and children
// must close before their parent, which must stay at the same address meanwhile.
OpenChunk beginChunk(std::ostream& out, uint32_t tag, OpenChunk* parent)
{
    OpenChunk chunk{&out, out.tellp(), tag, 8, parent};
    write32(out, tag);
    write32(out, 8);
    return chunk;
}

void writeBytes(OpenChunk& chunk, const void* bytes, size_t count)
{
    chunk.out->write(static_cast<const char*>(bytes), static_cast<std::streamsize>(count));
    chunk.size += static_cast<uint32_t>(count);
}

void writeU32(OpenChunk& chunk, uint32_t value)
{
    write32(*chunk.out, value);
    chunk.size += 4;
}

void writeCounted(OpenChunk& chunk, const char* text)
{
    size_t length = text ? std::strlen(text) : 0;
    writeU32(chunk, static_cast<uint32_t>(length));
    if (length)
        writeBytes(chunk, text, length);
}

void closeChunk(OpenChunk& chunk)
{
    std::ostream& out = *chunk.out;
    std::streamoff end = out.tellp();
    out.seekp(chunk.start);
    write32(out, chunk.tag);
    write32(out, chunk.size);
    // Returns to the end so later writes don't overwrite the contents.
    out.seekp(end);
    // A child holding one 32-bit value adds 12, header included, making an otherwise empty parent
    // 20.
    if (chunk.parent)
        chunk.parent->size += chunk.size;
}
