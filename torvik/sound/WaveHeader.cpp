// The canonical wave header (WaveHeader.h).
#include "sound/WaveHeader.h"

#include <algorithm>
#include <istream>

namespace {

constexpr int headerBytes = 44;

uint32_t le32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16
        | static_cast<uint32_t>(p[3]) << 24;
}
int le16(const unsigned char* p) { return p[0] | p[1] << 8; }

}  // namespace

uint32_t WaveHeader::soundBytes() const
{
    // Unsigned, as the file's fields are: a RIFF size below 36 wraps far above any data size.
    return std::min(riffSize - 36u, dataSize);
}

bool readWaveHeader(std::istream& in, WaveHeader& header)
{
    unsigned char bytes[headerBytes];
    in.read(reinterpret_cast<char*>(bytes), headerBytes);
    if (in.gcount() != headerBytes)
        return false;
    header.riffSize = le32(bytes + 4);
    header.channels = le16(bytes + 22);
    uint32_t rate = le32(bytes + 24);
    header.rate = rate > 0x7FFFFFFFu ? 0 : static_cast<int>(rate);
    header.bits = le16(bytes + 34);
    header.dataSize = le32(bytes + 40);
    return true;
}
