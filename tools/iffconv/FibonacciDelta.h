// Decoder for the Fibonacci-delta compression of 8SVX sample data (sCompression 1).
// Stands on the C++ library only.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// `source` is a compressed BODY: a pad byte, the initial sample value, then one 4-bit delta
// code per sample, high nibble first. Gives 2·(n−2) samples for n source bytes (none when n < 2).
std::vector<std::uint8_t> unpackFibonacciDelta(std::span<const std::uint8_t> source);
