// The buffer of SliceInput: at most `limit` bytes of a source stream, from where it stands.
#pragma once

#include <istream>

#include "torvik/FilterBuffer.h"

class SliceBuffer : public FilterBuffer {
public:
    SliceBuffer(std::istream* source, int limit);

    int readBlock(char* buffer, int size) override;

private:
    std::istream* source_;
    int limit_;
    int consumed_ = 0;
};
