// The chunk walk over a FORM 8SVX. Sizes are big-endian 32-bit counts; positions are kept in
// 64 bits so that a huge chunk size cannot wrap past the end of the file.
#include "ChunkWalk.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr std::size_t FormHeaderSize = 12;
constexpr std::size_t ChunkHeaderSize = 8;
constexpr std::size_t ClassicNameSize = 22;

struct Chunk {
    bool present = false;
    std::uint32_t size = 0;  // as stated
    std::span<const std::uint8_t> data;  // as held by the file
};

std::uint32_t readBigEndian32(const std::uint8_t* bytes)
{
    return (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) | (std::uint32_t(bytes[2]) << 8)
        | std::uint32_t(bytes[3]);
}

void writeBigEndian32(std::uint8_t* bytes, std::uint32_t value)
{
    bytes[0] = std::uint8_t(value >> 24);
    bytes[1] = std::uint8_t(value >> 16);
    bytes[2] = std::uint8_t(value >> 8);
    bytes[3] = std::uint8_t(value);
}

void putChunkHeader(std::uint8_t* at, const char* id, std::uint32_t size)
{
    std::memcpy(at, id, 4);
    writeBigEndian32(at + 4, size);
}

}  // namespace

WalkStatus walk8svx(std::span<const std::uint8_t> file, Walked8svx& found)
{
    Chunk vhdr, name, body;
    std::uint64_t pos = FormHeaderSize;
    while (pos + ChunkHeaderSize <= file.size() && !(vhdr.present && name.present && body.present)) {
        const std::uint8_t* header = file.data() + pos;
        std::uint32_t size = readBigEndian32(header + 4);
        std::uint64_t dataStart = pos + ChunkHeaderSize;
        // The loop condition keeps dataStart within the file, so the subtraction cannot go below
        // zero; a BODY stating 1000 bytes with 600 left gets 600.
        std::uint64_t held = std::min<std::uint64_t>(size, file.size() - dataStart);
        Chunk* slot = nullptr;
        if (std::memcmp(header, "VHDR", 4) == 0)
            slot = &vhdr;
        else if (std::memcmp(header, "NAME", 4) == 0)
            slot = &name;
        else if (std::memcmp(header, "BODY", 4) == 0)
            slot = &body;
        if (slot && !slot->present)
            *slot = {true, size, file.subspan(dataStart, held)};
        // Moves on by the stated size, so a cut-off chunk ends the loop; 5 data bytes starting at
        // 20 put the next header at 26.
        pos = dataStart + size + (size & 1);
    }

    // Tests the held bytes, not the stated size, since the 20-byte copy and the read of data[15]
    // below rely on them.
    if (!vhdr.present || vhdr.data.size() < VhdrSize)
        return WalkStatus::NoVhdr;
    if (!body.present)
        return WalkStatus::NoBody;

    std::uint8_t* prefix = found.prefix;
    std::memset(prefix, 0, ClassicPrefixSize);
    std::memcpy(prefix, file.data(), FormHeaderSize);
    // A missing NAME still gets a header, with size 0, so that the offsets after it stay fixed.
    putChunkHeader(prefix + 12, "NAME", name.size);
    std::copy_n(name.data.begin(), std::min(name.data.size(), ClassicNameSize), prefix + 20);
    putChunkHeader(prefix + 42, "VHDR", vhdr.size);
    std::memcpy(prefix + 50, vhdr.data.data(), VhdrSize);
    putChunkHeader(prefix + 70, "BODY", body.size);
    found.body = body.data;
    found.compression = vhdr.data[15];
    return WalkStatus::Found;
}
