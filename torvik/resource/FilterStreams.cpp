// The filter streams: each one is a standard stream over the buffer of its kind.
#include "torvik/Filters.h"

#include "resource/DesBuffer.h"
#include "resource/MemoryBuffer.h"
#include "resource/SliceBuffer.h"
#include "resource/ZlibBuffer.h"

InputFilterStream::InputFilterStream(std::unique_ptr<FilterBuffer> buffer)
    : std::istream(nullptr)
    , streamBuffer(std::move(buffer))
{
    rdbuf(streamBuffer.get());
}

InputFilterStream::~InputFilterStream() = default;

int InputFilterStream::read(char* buffer, int size)
{
    if (size <= 0)
        return 0;
    std::istream::read(buffer, size);
    return static_cast<int>(gcount());
}

OutputFilterStream::OutputFilterStream(std::unique_ptr<FilterBuffer> buffer)
    : std::ostream(nullptr)
    , streamBuffer(std::move(buffer))
{
    streamBuffer->setOwner(this);
    rdbuf(streamBuffer.get());
}

OutputFilterStream::~OutputFilterStream()
{
    // The buffer finishes its pending output into the sink while this stream is still whole.
    rdbuf(nullptr);
    streamBuffer.reset();
}

int OutputFilterStream::addWritten(int count)
{
    written += count;
    return written;
}

int OutputFilterStream::write(const char* data, int size)
{
    if (size > 0)
        std::ostream::write(data, size);
    return size;
}

SliceInput::SliceInput(std::istream* source, int length)
    : InputFilterStream(std::make_unique<SliceBuffer>(source, length))
    , start(-1)
{
    // Asked of the buffer directly: tellg would fail a source that already stands at its end.
    if (source && source->rdbuf())
        start = source->rdbuf()->pubseekoff(0, std::ios_base::cur, std::ios_base::in);
}

InflateInput::InflateInput(std::istream* source)
    : InputFilterStream(newInflateBuffer(source))
{
}

DeflateOutput::DeflateOutput(std::ostream* sink)
    : OutputFilterStream(newDeflateBuffer(sink))
{
}

DecipherInput::DecipherInput(std::istream* source, const char* key)
    : InputFilterStream(newDecipherBuffer(source, key))
{
}

EncipherOutput::EncipherOutput(std::ostream* sink, const char* key)
    : OutputFilterStream(newEncipherBuffer(sink, key))
{
}

MemoryInput::MemoryInput(const char* data, int size)
    : InputFilterStream(std::make_unique<MemoryBuffer>(data, size))
{
}

MemoryOutput::MemoryOutput(char* data, int size)
    : OutputFilterStream(std::make_unique<MemoryBuffer>(data, size))
{
}
