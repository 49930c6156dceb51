// The buffer of MemoryInput and MemoryOutput: a block of memory read or filled from its start.
#pragma once

#include "torvik/FilterBuffer.h"

class MemoryBuffer : public FilterBuffer {
public:
    // A block to read from.
    MemoryBuffer(const char* data, int size);
    // A block to fill.
    MemoryBuffer(char* data, int size);

    int readBlock(char* buffer, int size) override;
    int writeBlock(const char* data, int size) override;

private:
    int take(int size);

    const char* source = nullptr;
    char* target = nullptr;
    int length;
    int position = 0;
};
