// Compression and decompression of zlib streams through fixed 4096-byte buffers allocated with
// the filter: zlib deflates, ISA-L's inflater (about twice as fast as zlib's, with the same
// Adler-32 check) inflates. Reads larger than the buffer inflate straight into the caller's
// block and take their compressed input in 64 KiB pieces. Inflating ends at the end of the compressed stream,
// at a cut-off source and at corrupt data: the count handed out is always the number of good bytes, never
// negative, and failures are reported with zlib's codes whichever library found them.
#include "resource/ZlibBuffer.h"

#include <cstring>
#include <isa-l/igzip_lib.h>
#include <zlib.h>

#include "torvik/Report.h"

namespace {

constexpr int blockSize = 4096;
// Every piece of input costs ISA-L a pass over its history at the piece's end and the source a
// read of its own: large reads take input in pieces this big (a twentieth of their time saved).
constexpr int bulkSize = 64 << 10;

class InflateBuffer : public FilterBuffer {
public:
    explicit InflateBuffer(std::istream* from);

    int readBlock(char* buffer, int size) override;
    int writeBlock(const char*, int) override { return 0; }

private:
    void refill(bool large);
    void end(int code, const char* why);

    std::istream* source;
    bool sourceEnded = false;
    bool ended = false;
    char input[blockSize];
    std::unique_ptr<char[]> bulkInput;  // made at the first large read
    inflate_state state;
};

InflateBuffer::InflateBuffer(std::istream* from)
    : source(from)
{
    isal_inflate_init(&state);
    state.crc_flag = ISAL_ZLIB;
}

void InflateBuffer::refill(bool large)
{
    char* into = input;
    int piece = blockSize;
    if (large) {
        if (!bulkInput)
            bulkInput = std::make_unique_for_overwrite<char[]>(bulkSize);
        into = bulkInput.get();
        piece = bulkSize;
    }
    source->read(into, piece);
    auto got = static_cast<uint32_t>(source->gcount());
    sourceEnded = got == 0;
    state.next_in = reinterpret_cast<uint8_t*>(into);
    state.avail_in = got;
}

void InflateBuffer::end(int code, const char* why)
{
    if (code != Z_STREAM_END)
        ReportError(code, why);
    ended = true;
}

int InflateBuffer::readBlock(char* buffer, int size)
{
    if (!source || ended || size <= 0)
        return 0;
    state.next_out = reinterpret_cast<uint8_t*>(buffer);
    state.avail_out = static_cast<uint32_t>(size);
    while (state.avail_out > 0) {
        if (state.avail_in == 0 && !sourceEnded)
            refill(size > blockSize);
        // The inflater may hold decoded bytes of input it took earlier: it is asked even when
        // no new input came.
        uint32_t room = state.avail_out;
        int code = isal_inflate(&state);
        if (code < 0 || code == ISAL_NEED_DICT) {
            end(Z_DATA_ERROR, "Corrupt compressed data: the zlib stream ends here");
            break;
        }
        if (state.block_state == ISAL_BLOCK_FINISH) {
            end(Z_STREAM_END, nullptr);
            break;
        }
        if (sourceEnded && state.avail_in == 0 && state.avail_out == room) {
            end(Z_BUF_ERROR, "Compressed data ends before its zlib stream does");
            break;
        }
    }
    return size - static_cast<int>(state.avail_out);
}

class DeflateBuffer : public FilterBuffer {
public:
    explicit DeflateBuffer(std::ostream* to);
    ~DeflateBuffer() override;

    int readBlock(char*, int) override { return 0; }
    int writeBlock(const char* data, int size) override;

private:
    void finish();

    int result = Z_OK;
    bool ready = false;
    char output[blockSize];
    z_stream stream;
    std::ostream* sink;
};

DeflateBuffer::DeflateBuffer(std::ostream* to)
    : sink(to)
{
    std::memset(&stream, 0, sizeof stream);
    result = deflateInit(&stream, Z_DEFAULT_COMPRESSION);
    ready = result == Z_OK;
    if (!ready)
        ReportError(result, "Cannot start zlib compression");
}

DeflateBuffer::~DeflateBuffer()
{
    if (!ready)
        return;
    finish();
    deflateEnd(&stream);
}

int DeflateBuffer::writeBlock(const char* data, int size)
{
    if (!sink)
        return 0;
    if (result != Z_OK) {
        reportWritten(result);
        return result;
    }
    if (size <= 0)
        return 0;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    stream.avail_in = static_cast<uInt>(size);
    do {
        stream.next_out = reinterpret_cast<Bytef*>(output);
        stream.avail_out = blockSize;
        int code = deflate(&stream, Z_NO_FLUSH);
        // Z_BUF_ERROR only says that this round had nothing left to do.
        if (code != Z_OK && code != Z_BUF_ERROR) {
            result = code;
            ReportError(code, "zlib compression failed");
            reportWritten(code);
            return code;
        }
        int produced = blockSize - static_cast<int>(stream.avail_out);
        if (produced > 0)
            sink->write(output, produced);
    } while (stream.avail_in > 0 || stream.avail_out == 0);
    reportWritten(size);
    return size;
}

void DeflateBuffer::finish()
{
    if (result != Z_OK || !sink)
        return;
    stream.next_in = nullptr;
    stream.avail_in = 0;
    int code;
    do {
        stream.next_out = reinterpret_cast<Bytef*>(output);
        stream.avail_out = blockSize;
        code = deflate(&stream, Z_FINISH);
        int produced = blockSize - static_cast<int>(stream.avail_out);
        if (produced > 0)
            sink->write(output, produced);
    } while (code == Z_OK);
    if (code != Z_STREAM_END) {
        result = code;
        ReportError(code, "zlib compression could not finish its stream");
    }
}

}  // namespace

std::unique_ptr<FilterBuffer> newInflateBuffer(std::istream* source)
{
    return std::make_unique<InflateBuffer>(source);
}

std::unique_ptr<FilterBuffer> newDeflateBuffer(std::ostream* sink)
{
    return std::make_unique<DeflateBuffer>(sink);
}
