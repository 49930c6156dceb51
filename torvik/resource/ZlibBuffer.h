// The buffers of InflateInput and DeflateOutput: the one place the library calls zlib (deflating)
// and ISA-L (inflating zlib streams).
#pragma once

#include <istream>
#include <memory>
#include <ostream>

#include "torvik/FilterBuffer.h"

// Inflates the zlib stream read from `source`.
std::unique_ptr<FilterBuffer> newInflateBuffer(std::istream* source);
// Deflates what is written into a zlib stream on `sink`; the stream is finished when the
// buffer is destroyed.
std::unique_ptr<FilterBuffer> newDeflateBuffer(std::ostream* sink);
