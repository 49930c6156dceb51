// MSZIP bodies of compressed X files: after the total size (a little-endian DWORD counting the
// 16-byte header too) come blocks of an uncompressed size (WORD, at most 32 KiB), a compressed
// size (WORD, counting the "CK" signature), "CK" and one raw deflate stream whose dictionary is
// the previous block's output. Over zlib; the output never grows past the declared total.
#include "xfile/XModel.h"

#include <zlib.h>

#include <cstring>

namespace platform::xfile {

namespace {

constexpr std::size_t blockLimit = 32768;

std::uint16_t readU16(const std::uint8_t* q) { return static_cast<std::uint16_t>(q[0] | q[1] << 8); }

}  // namespace

HRESULT inflateBlocks(const std::uint8_t* bytes, std::size_t size, std::vector<std::uint8_t>& out)
{
    if (size < 4)
        return DXFILEERR_BADFILE;
    const std::uint32_t total = std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8
        | std::uint32_t(bytes[2]) << 16 | std::uint32_t(bytes[3]) << 24;
    if (total < 16)
        return DXFILEERR_BADFILE;
    const std::size_t expected = total - 16;
    std::size_t at = 4;

    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK)
        return DXFILEERR_BADALLOC;
    HRESULT result = DXFILE_OK;
    out.clear();
    while (at < size && result == DXFILE_OK) {
        if (size - at < 6) {
            result = DXFILEERR_BADFILE;
            break;
        }
        const std::size_t plain = readU16(bytes + at), packed = readU16(bytes + at + 2);
        at += 4;
        if (plain > blockLimit || packed < 2 || packed > size - at || bytes[at] != 'C' || bytes[at + 1] != 'K'
            || out.size() + plain > expected) {
            result = DXFILEERR_BADFILE;
            break;
        }
        const std::size_t start = out.size();
        out.resize(start + plain);
        inflateReset(&stream);
        if (start > 0) {
            const std::size_t window = start < blockLimit ? start : blockLimit;
            inflateSetDictionary(&stream, out.data() + start - window, static_cast<uInt>(window));
        }
        stream.next_in = const_cast<Bytef*>(bytes + at + 2);
        stream.avail_in = static_cast<uInt>(packed - 2);
        stream.next_out = out.data() + start;
        stream.avail_out = static_cast<uInt>(plain);
        const int status = inflate(&stream, Z_FINISH);
        if (status != Z_STREAM_END || stream.avail_out != 0)
            result = DXFILEERR_BADFILE;
        at += packed;
    }
    inflateEnd(&stream);
    if (result == DXFILE_OK && out.size() != expected)
        result = DXFILEERR_BADFILE;
    return result;
}

}  // namespace platform::xfile
