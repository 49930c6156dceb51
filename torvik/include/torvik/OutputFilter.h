// The minimal byte sink: every output filter stream is an OutputFilter with a written counter.
#pragma once

#include "torvik/Export.h"

// A sink of bytes written in blocks, counting what it was given.
class TORVIK_API OutputFilter {
public:
    virtual ~OutputFilter() = default;
    // Adds `count` to the written counter and answers the new counter.
    virtual int addWritten(int count) = 0;
    // Writes `size` bytes through the filter; answers `size`.
    virtual int write(const char* data, int size) = 0;
};
