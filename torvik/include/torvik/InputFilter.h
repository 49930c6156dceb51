// The minimal byte source: everything that feeds a reader of the library (sound streams, the
// archive's member chains) can be an InputFilter. A caller's own source needs only the
// destructor and `read`.
#pragma once

#include "torvik/Export.h"

// A source of bytes read in blocks.
class TORVIK_API InputFilter {
public:
    virtual ~InputFilter() = default;
    // Reads up to `size` bytes into `buffer`; answers the count read, 0 at the end.
    virtual int read(char* buffer, int size) = 0;
};
