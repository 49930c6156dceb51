// Reading an IFF file into what a conversion needs: the two header blocks, the path (8-bit
// samples widened, or 16-bit words copied), the sample data size `mennyi` and the sample
// bytes the file holds. A FORM 8SVX is read by its chunks (and a Fibonacci-delta BODY is
// expanded); any other FORM is read at the fixed positions of the classic layout.
// Stands on the C++ library only.
#pragma once

#include "IffHeaders.h"

#include <cstdint>
#include <span>
#include <vector>

enum class InputStatus {
    Ready,
    NotIff,  // the first four bytes are not "FORM"
    TooShort,  // the file ends inside the blocks that must be read
    NoVhdr,  // an 8SVX without a usable VHDR chunk
    NoBody,  // an 8SVX without a BODY chunk
    UnknownCompression,  // an 8SVX compression other than none and Fibonacci-delta
};

struct ConversionInput {
    IFFheader header{};
    IFFheader2 header2{};
    bool eightBit = false;
    doslong mennyi = 0;  // sample data size in bytes
    std::uint8_t compression = 0;  // the VHDR's sCompression (8SVX only)
    std::span<const std::uint8_t> stored;  // sample bytes as the file holds them
    std::vector<std::uint8_t> unpacked;  // the expanded samples of a compressed BODY

    // The sample bytes to convert; fewer than `mennyi` when the file was cut short.
    std::span<const std::uint8_t> samples() const { return compression ? unpacked : stored; }

    // True when the file holds less sample data than its header states.
    bool truncated() const { return mennyi > 0 && samples().size() < std::uint64_t(mennyi); }
};

// Reads `file` (the whole input, which must outlive `input`) into `input`.
InputStatus prepareInput(std::span<const std::uint8_t> file, ConversionInput& input);
