// The file and memory sinks, and the block-wise default for repeated samples.
#include "QviSink.h"

#include <algorithm>
#include <array>
#include <cstring>

bool QviSink::writeRepeated(std::uint8_t first, std::uint8_t second, std::uint64_t count)
{
    std::array<std::uint8_t, 8192> block;
    for (std::size_t i = 0; i < block.size(); i += 2) {
        block[i] = first;
        block[i + 1] = second;
    }
    while (count > 0) {
        std::uint64_t now = std::min<std::uint64_t>(count, block.size() / 2);
        if (!write(block.data(), std::size_t(now * 2)))
            return false;
        count -= now;
    }
    return true;
}

QviFileSink::QviFileSink(const char* path)
    : file_(std::fopen(path, "wb"))
{
}

QviFileSink::~QviFileSink()
{
    close();
}

bool QviFileSink::close()
{
    if (!file_)
        return true;
    bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    return closed;
}

bool QviFileSink::write(const std::uint8_t* bytes, std::size_t count)
{
    return file_ && std::fwrite(bytes, 1, count, file_) == count;
}

bool QviFileSink::seek(std::uint64_t offset)
{
    return file_ && std::fseek(file_, long(offset), SEEK_SET) == 0;
}

bool QviFileSink::flush()
{
    return file_ && std::fflush(file_) == 0;
}

bool QviMemorySink::write(const std::uint8_t* bytes, std::size_t count)
{
    if (position_ + count > bytes_.size())
        bytes_.resize(position_ + count);
    if (count)
        std::memcpy(bytes_.data() + position_, bytes, count);
    position_ += count;
    return true;
}

bool QviMemorySink::seek(std::uint64_t offset)
{
    if (offset > bytes_.size())
        return false;
    position_ = std::size_t(offset);
    return true;
}
