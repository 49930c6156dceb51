// The stream buffer under every filter stream. It hands each request straight to readBlock and
// writeBlock, so the filter sees the caller's own block sizes; only a character peeked at by a
// standard operation (peek, getline, >>) waits in a one-byte get area. Repositioning is not
// offered: seeking a filter stream fails.
#pragma once

#include <streambuf>

#include "torvik/Export.h"

class OutputFilter;

// A std::streambuf that passes whole blocks to readBlock and writeBlock.
class TORVIK_API FilterBuffer : public std::streambuf {
public:
    // Reads up to `size` bytes; answers the count, never negative, 0 at the end. The default
    // reads nothing.
    virtual int readBlock(char* buffer, int size);
    // Writes `size` bytes; answers the count accepted (reported to the owner's addWritten).
    // The default, for input buffers, writes nothing and answers 0.
    virtual int writeBlock(const char* data, int size);

    // The output stream whose written counter this buffer raises (null for input streams).
    void setOwner(OutputFilter* owner) { ownerStream = owner; }

protected:
    // Raises the owner's written counter by `count` when there is an owner.
    void reportWritten(int count);

    // The std::streambuf hooks, each one readBlock or writeBlock call of the caller's size.
    int_type overflow(int_type c) override;
    int_type underflow() override;
    int_type uflow() override;
    std::streamsize xsgetn(char* buffer, std::streamsize size) override;
    std::streamsize xsputn(const char* data, std::streamsize size) override;

private:
    OutputFilter* ownerStream = nullptr;
    char peeked = 0;
};
