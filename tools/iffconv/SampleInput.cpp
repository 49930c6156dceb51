// Path selection and header reading. An 8SVX is first laid out in the classic order (NAME of
// 22 bytes, VHDR, BODY header) by the chunk walk, so that the fixed-position reading and the
// 8SVXNAME test that pick the path apply to every 8SVX file unchanged.
#include "SampleInput.h"

#include "ChunkWalk.h"
#include "FibonacciDelta.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

constexpr char mainid[4] = {'F', 'O', 'R', 'M'};
constexpr char s8bitid[8] = {'8', 'S', 'V', 'X', 'N', 'A', 'M', 'E'};
constexpr std::size_t FormHeaderSize = 12;

enum Compression : std::uint8_t { Uncompressed = 0, FibonacciDelta = 1 };

// A compressed BODY of n bytes expands to 2·(n−2) samples.
doslong unpackedSize(doslong stated)
{
    if (stated < 2)
        return 0;
    std::int64_t size = 2 * (std::int64_t(stated) - 2);
    return doslong(std::min<std::int64_t>(size, std::numeric_limits<doslong>::max()));
}

}  // namespace

InputStatus prepareInput(std::span<const std::uint8_t> file, ConversionInput& input)
{
    if (file.size() < sizeof mainid || strcmp4(reinterpret_cast<const char*>(file.data()), mainid, 4) != 0)
        return InputStatus::NotIff;
    if (file.size() < FormHeaderSize)
        return InputStatus::TooShort;

    if (std::memcmp(file.data() + 8, "8SVX", 4) == 0) {
        Walked8svx found;
        switch (walk8svx(file, found)) {
        case WalkStatus::NoVhdr:
            return InputStatus::NoVhdr;
        case WalkStatus::NoBody:
            return InputStatus::NoBody;
        case WalkStatus::Found:
            break;
        }
        input.header = readIFFheader(found.prefix);
        input.header2 = readIFFheader2(found.prefix + IFFheaderSize);
        input.compression = found.compression;
        input.stored = found.body;
    } else {
        if (file.size() < ClassicPrefixSize)
            return InputStatus::TooShort;
        input.header = readIFFheader(file.data());
        input.header2 = readIFFheader2(file.data() + IFFheaderSize);
        input.compression = Uncompressed;
        input.stored = file.subspan(ClassicPrefixSize);
    }

    input.mennyi = stupidlong(input.header2.sl);
    if (input.compression == FibonacciDelta) {
        input.unpacked = unpackFibonacciDelta(input.stored);
        input.mennyi = unpackedSize(input.mennyi);
    } else if (input.compression != Uncompressed) {
        return InputStatus::UnknownCompression;
    }
    input.eightBit = strcmp8(input.header.type, s8bitid, 8) == 0;
    return InputStatus::Ready;
}
