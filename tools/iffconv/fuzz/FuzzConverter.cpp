// libFuzzer target: arbitrary bytes as the input file of a conversion. The sink keeps the
// header and counts the rest; after a conversion the length field must agree with the bytes
// written, and no stated size may make more samples than the input can hold (two per byte,
// as a Fibonacci-delta BODY expands).
#include "QviHeader.h"
#include "QviSink.h"
#include "QviWriter.h"
#include "SampleInput.h"

#include <cstdlib>
#include <ostream>

namespace {

class CountingSink : public QviSink {
public:
    bool write(const std::uint8_t* bytes, std::size_t count) override
    {
        for (std::size_t i = 0; i < count; ++i, ++position)
            if (position < sizeof headBytes)
                headBytes[position] = bytes[i];
        furthest = std::max(furthest, position);
        return true;
    }

    bool seek(std::uint64_t offset) override
    {
        if (offset > furthest)
            return false;
        position = offset;
        return true;
    }

    bool flush() override { return true; }

    std::uint64_t end() const { return furthest; }
    const std::uint8_t* head() const { return headBytes; }

private:
    std::uint8_t headBytes[QviHeaderSize];
    std::uint64_t position = 0;
    std::uint64_t furthest = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ConversionInput input;
    if (prepareInput({data, size}, input) != InputStatus::Ready)
        return 0;
    CountingSink sink;
    std::ostream discard(nullptr);
    if (!writeQvi(input, sink, discard))
        std::abort();
    const std::uint8_t* k = sink.head() + QviLengthOffset;
    std::uint64_t samples = std::uint32_t(k[0] | k[1] << 8 | k[2] << 16 | std::uint32_t(k[3]) << 24);
    if (sink.end() != QviHeaderSize + 2 * samples + veg.size() || samples > 2 * std::uint64_t(size))
        std::abort();
    return 0;
}
