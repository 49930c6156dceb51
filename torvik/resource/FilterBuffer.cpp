// The common stream buffer of the filter streams: standard stream requests mapped onto
// readBlock and writeBlock, with a one-byte get area only for characters peeked at.
#include "torvik/FilterBuffer.h"

#include <algorithm>
#include <climits>

#include "torvik/OutputFilter.h"

namespace {

// readBlock and writeBlock count in int; larger standard requests go in pieces of this size.
constexpr std::streamsize largestBlock = INT_MAX / 2;

}  // namespace

int FilterBuffer::readBlock(char*, int) { return 0; }

int FilterBuffer::writeBlock(const char*, int) { return 0; }

void FilterBuffer::reportWritten(int count)
{
    if (ownerStream)
        ownerStream->addWritten(count);
}

FilterBuffer::int_type FilterBuffer::overflow(int_type c)
{
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    char byte = traits_type::to_char_type(c);
    return writeBlock(&byte, 1) == 1 ? c : traits_type::eof();
}

FilterBuffer::int_type FilterBuffer::underflow()
{
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    if (readBlock(&peeked, 1) != 1)
        return traits_type::eof();
    setg(&peeked, &peeked, &peeked + 1);
    return traits_type::to_int_type(peeked);
}

FilterBuffer::int_type FilterBuffer::uflow()
{
    int_type c = underflow();
    if (!traits_type::eq_int_type(c, traits_type::eof()))
        gbump(1);
    return c;
}

std::streamsize FilterBuffer::xsgetn(char* buffer, std::streamsize size)
{
    std::streamsize done = 0;
    if (size > 0 && gptr() < egptr()) {
        buffer[done++] = *gptr();
        gbump(1);
    }
    while (done < size) {
        int got = readBlock(buffer + done, static_cast<int>(std::min(size - done, largestBlock)));
        if (got <= 0)
            break;
        done += got;
    }
    return done;
}

std::streamsize FilterBuffer::xsputn(const char* data, std::streamsize size)
{
    std::streamsize done = 0;
    while (done < size) {
        int piece = static_cast<int>(std::min(size - done, largestBlock));
        int accepted = writeBlock(data + done, piece);
        if (accepted <= 0)
            break;
        done += accepted;
        if (accepted < piece)
            break;
    }
    return done;
}
