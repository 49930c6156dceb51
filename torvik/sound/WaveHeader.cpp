// The head of a wave file (WaveHeader.h): the RIFF chunk walk and the PCM format chunk.
#include "sound/WaveHeader.h"

#include <algorithm>
#include <cstring>
#include <istream>

namespace {

constexpr uint32_t riffHeaderBytes = 12;
constexpr uint32_t chunkHeaderBytes = 8;
// The format fields every wave file has; the extensible form adds its sub-format after them.
constexpr uint32_t plainFormatBytes = 16;
constexpr uint32_t extensibleFormatBytes = 40;

constexpr int pcmTag = 1;
constexpr int extensibleTag = 0xFFFE;
// The PCM sub-format of the extensible form, as it lies in the file (after its tag of 1).
constexpr unsigned char pcmSubFormatTail[14]
    = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

uint32_t le32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16
        | static_cast<uint32_t>(p[3]) << 24;
}
int le16(const unsigned char* p) { return p[0] | p[1] << 8; }

bool readBytes(std::istream& in, unsigned char* bytes, uint32_t count)
{
    in.read(reinterpret_cast<char*>(bytes), count);
    return in.gcount() == static_cast<std::streamsize>(count);
}

// Passes over `count` bytes; false when the stream ends first. Read in blocks: the filter
// streams of an archive member hand out single characters one call at a time.
bool skipBytes(std::istream& in, uint64_t count)
{
    char scrap[4096];
    while (count > 0) {
        auto piece = static_cast<std::streamsize>(std::min<uint64_t>(count, sizeof scrap));
        in.read(scrap, piece);
        if (in.gcount() != piece)
            return false;
        count -= static_cast<uint64_t>(piece);
    }
    return true;
}

bool readFormat(std::istream& in, uint32_t size, WaveHeader& header, std::string& why)
{
    if (size < plainFormatBytes) {
        why = "its fmt chunk is too short (" + std::to_string(size) + " bytes)";
        return false;
    }
    unsigned char bytes[extensibleFormatBytes];
    uint32_t taken = std::min(size, extensibleFormatBytes);
    if (!readBytes(in, bytes, taken)) {
        why = "it ends inside its fmt chunk";
        return false;
    }
    int tag = le16(bytes);
    if (tag == extensibleTag) {
        if (taken < extensibleFormatBytes || le16(bytes + 24) != pcmTag
            || std::memcmp(bytes + 26, pcmSubFormatTail, sizeof pcmSubFormatTail) != 0) {
            why = "its extensible format is not PCM";
            return false;
        }
    } else if (tag != pcmTag) {
        why = "its format " + std::to_string(tag) + " is not PCM";
        return false;
    }
    header.channels = le16(bytes + 2);
    uint32_t rate = le32(bytes + 4);
    header.rate = rate > 0x7FFFFFFFu ? 0 : static_cast<int>(rate);
    header.bits = le16(bytes + 14);
    // What follows the fields read, with the pad byte of an odd size.
    if (!skipBytes(in, static_cast<uint64_t>(size) - taken + (size & 1))) {
        why = "it ends inside its fmt chunk";
        return false;
    }
    return true;
}

}  // namespace

uint32_t WaveHeader::soundBytes() const
{
    // Unsigned, as the file's fields are: a RIFF size that ends before the samples wraps far
    // above any data size. For the canonical header this is the RIFF size less 36.
    return std::min(riffSize + chunkHeaderBytes - dataStart, dataSize);
}

bool readWaveHeader(std::istream& in, WaveHeader& header, std::string& why)
{
    unsigned char riff[riffHeaderBytes];
    if (!readBytes(in, riff, riffHeaderBytes)) {
        why = "it is shorter than a wave header";
        return false;
    }
    if (std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0) {
        why = "it is not a RIFF WAVE file";
        return false;
    }
    header = WaveHeader{};
    header.riffSize = le32(riff + 4);
    uint64_t position = riffHeaderBytes;
    bool haveFormat = false;
    for (;;) {
        unsigned char chunk[chunkHeaderBytes];
        if (!readBytes(in, chunk, chunkHeaderBytes)) {
            why = haveFormat ? "it has no data chunk" : "it has no fmt chunk";
            return false;
        }
        uint32_t size = le32(chunk + 4);
        position += chunkHeaderBytes;
        if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) {
                why = "its data chunk comes before its fmt chunk";
                return false;
            }
            header.dataSize = size;
            header.dataStart = static_cast<uint32_t>(position);
            return true;
        }
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (!readFormat(in, size, header, why))
                return false;
            haveFormat = true;
        } else if (!skipBytes(in, static_cast<uint64_t>(size) + (size & 1))) {
            why = haveFormat ? "it has no data chunk" : "it has no fmt chunk";
            return false;
        }
        position += static_cast<uint64_t>(size) + (size & 1);
        // A RIFF file counts its bytes in 32 bits: a walk beyond that is no wave file.
        if (position > 0xFFFFFFFFu) {
            why = "its chunks run past the largest RIFF file";
            return false;
        }
    }
}
