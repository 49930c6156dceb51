// The buffer of SliceInput: at most `length` bytes of a source stream, from where it stands.
#pragma once

#include <istream>

#include "torvik/FilterBuffer.h"

class SliceBuffer : public FilterBuffer {
public:
    SliceBuffer(std::istream* from, int length);

    int readBlock(char* buffer, int size) override;

private:
    std::istream* source;
    int limit;
    int consumed = 0;
};
