// The conversion proper. The sample count follows the original's loop bounds (`mennyi` − 1
// bytes on the 8-bit path, `mennyi`/2 − 1 words on the 16-bit path), cut to the samples the
// file holds: a header that states more than is there never makes the output grow past the
// input, and the length fields count what was written.
#include "QviWriter.h"

#include "QviHeader.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr std::size_t BlockSamples = 4096;

bool writeLittleEndian32(QviSink& out, doslong value)
{
    std::uint32_t bits = std::uint32_t(value);
    std::uint8_t bytes[4]
        = {std::uint8_t(bits), std::uint8_t(bits >> 8), std::uint8_t(bits >> 16), std::uint8_t(bits >> 24)};
    return out.write(bytes, sizeof bytes);
}

doslong wrappingAdd(doslong a, doslong b) { return doslong(std::uint32_t(a) + std::uint32_t(b)); }

// 8-bit path: each byte s becomes the 16-bit sample s·256 (low byte 0, then s). Leaves `hossz` at the bytes
// consumed.
bool copy8bit(const ConversionInput& input, QviSink& out, doslong& hossz)
{
    std::span<const std::uint8_t> data = input.samples();
    std::int64_t count = std::max<std::int64_t>(std::int64_t(input.mennyi) - 1, 0);
    count = std::min<std::int64_t>(count, std::int64_t(data.size()));
    std::array<std::uint8_t, 2 * BlockSamples> block;
    for (std::int64_t done = 0; done < count;) {
        std::size_t now = std::size_t(std::min<std::int64_t>(count - done, BlockSamples));
        for (std::size_t i = 0; i < now; ++i) {
            block[2 * i] = 0x00;
            block[2 * i + 1] = data[std::size_t(done) + i];
        }
        if (!out.write(block.data(), 2 * now))
            return false;
        done += std::int64_t(now);
    }
    hossz = doslong(count);
    return true;
}

// 16-bit path: the words are copied as they stand, without a byte swap. Leaves `hossz` at the bytes consumed.
bool copy16bit(const ConversionInput& input, QviSink& out, doslong& hossz)
{
    std::span<const std::uint8_t> data = input.samples();
    std::int64_t count = std::max<std::int64_t>(input.mennyi / 2 - 1, 0);
    count = std::min<std::int64_t>(count, std::int64_t(data.size() / 2));
    if (count > 0 && !out.write(data.data(), std::size_t(2 * count)))
        return false;
    hossz = doslong(2 * count);
    return true;
}

}  // namespace

bool writeQvi(const ConversionInput& input, QviSink& out, std::ostream& console)
{
    std::array<std::uint8_t, 429> header = bin_ert;
    header[QviVolumeOffset] = qviVolume(input.header2.volumeHiByte, input.header2.volumeLoByte);
    std::memcpy(header.data() + QviInstrumentNameOffset, input.header.name, QviNameSize);
    std::memcpy(header.data() + QviSampleNameOffset, input.header.name, QviNameSize);
    if (!out.write(header.data(), QviHeaderSize))
        return false;

    doslong hossz = 0;
    if (!(input.eightBit ? copy8bit(input, out, hossz) : copy16bit(input, out, hossz)))
        return false;
    // Index of the last sample written (-1 when there is none).
    doslong ssize = input.eightBit ? hossz - 1 : (hossz - 1) >> 1;

    if (!out.write(veg.data(), veg.size()) || !out.flush() || !out.seek(QviLoopStartOffset))
        return false;

    std::uint8_t loop = 0;
    doslong loopstart = stupidlong(input.header2.ls);
    if (!input.eightBit)
        loopstart /= 2;
    if (loopstart > 0) {
        loop = 1;
        console << "Loop points added.\n";
    }
    doslong loopend = wrappingAdd(loopstart, stupidlong(input.header2.llen));
    if (input.eightBit)
        loopend = wrappingAdd(loopend, -2);

    return writeLittleEndian32(out, loopstart) && writeLittleEndian32(out, loop == 1 ? loopend : ssize)
        && out.write(&loop, 1) && writeLittleEndian32(out, ssize + 1) && out.flush();
}
