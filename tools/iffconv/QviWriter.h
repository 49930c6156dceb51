// Writing one QVI instrument file from a prepared input: the header, the samples as signed
// 16-bit little-endian values, the closing block, and then the loop and length fields
// filled in place. Stands on the C++ library only.
#pragma once

#include "QviSink.h"
#include "SampleInput.h"

#include <ostream>

// Writes the instrument to `out`; tells `console` when loop points were added. False when the
// sink refused a write (the file is then incomplete).
bool writeQvi(const ConversionInput& input, QviSink& out, std::ostream& console);
