// Fibonacci-delta expansion: each nibble selects a step from a table of Fibonacci numbers,
// added to the running 8-bit sample value (which wraps like the original's signed bytes).
#include "FibonacciDelta.h"

namespace {

constexpr std::int8_t codeToDelta[16] = {-34, -21, -13, -8, -5, -3, -2, -1, 0, 1, 2, 3, 5, 8, 13, 21};

}  // namespace

std::vector<std::uint8_t> unpackFibonacciDelta(std::span<const std::uint8_t> source)
{
    std::vector<std::uint8_t> samples;
    if (source.size() < 2)
        return samples;
    std::span<const std::uint8_t> codes = source.subspan(2);
    samples.reserve(codes.size() * 2);
    std::uint8_t x = source[1];
    for (std::uint8_t pair : codes) {
        x = std::uint8_t(x + codeToDelta[pair >> 4]);
        samples.push_back(x);
        x = std::uint8_t(x + codeToDelta[pair & 0x0F]);
        samples.push_back(x);
    }
    return samples;
}
