// zlib compression and decompression through fixed 4096-byte buffers allocated with the
// filter. Inflating ends at the end of the compressed stream, at a cut-off source and at
// corrupt data: the count handed out is always the number of good bytes, never negative.
#include "resource/ZlibBuffer.h"

#include <cstring>
#include <zlib.h>

#include "torvik/Report.h"

namespace {

constexpr int blockSize = 4096;

class ZlibBuffer : public FilterBuffer {
public:
    // Deflating onto `sink` when `deflating`, else inflating from `source`.
    ZlibBuffer(bool deflating, std::istream* source, std::ostream* sink);
    ~ZlibBuffer() override;

    int readBlock(char* buffer, int size) override;
    int writeBlock(const char* data, int size) override;

private:
    void finishDeflating();
    void endInflating(int code, const char* why);

    bool deflating_;
    int result_ = Z_OK;
    bool ready_ = false;
    bool ended_ = false;
    char output_[blockSize];
    char input_[blockSize];
    int inputPosition_ = 0;
    int inputFill_ = 0;
    z_stream stream_;
    std::istream* source_;
    std::ostream* sink_;
};

ZlibBuffer::ZlibBuffer(bool deflating, std::istream* source, std::ostream* sink)
    : deflating_(deflating)
    , source_(source)
    , sink_(sink)
{
    std::memset(&stream_, 0, sizeof stream_);
    result_ = deflating_ ? deflateInit(&stream_, Z_DEFAULT_COMPRESSION) : inflateInit(&stream_);
    ready_ = result_ == Z_OK;
    if (!ready_)
        ReportError(
            result_, deflating_ ? "Cannot start zlib compression" : "Cannot start zlib decompression");
}

ZlibBuffer::~ZlibBuffer()
{
    if (!ready_)
        return;
    if (deflating_) {
        finishDeflating();
        deflateEnd(&stream_);
    } else {
        inflateEnd(&stream_);
    }
}

void ZlibBuffer::endInflating(int code, const char* why)
{
    if (code != Z_STREAM_END)
        ReportError(code, why);
    ended_ = true;
}

int ZlibBuffer::readBlock(char* buffer, int size)
{
    if (deflating_ || !source_ || !ready_ || ended_ || size <= 0)
        return 0;
    stream_.next_out = reinterpret_cast<Bytef*>(buffer);
    stream_.avail_out = static_cast<uInt>(size);
    while (stream_.avail_out > 0) {
        if (inputPosition_ == inputFill_) {
            source_->read(input_, blockSize);
            inputFill_ = static_cast<int>(source_->gcount());
            inputPosition_ = 0;
            if (inputFill_ == 0) {
                endInflating(Z_BUF_ERROR, "Compressed data ends before its zlib stream does");
                break;
            }
        }
        stream_.next_in = reinterpret_cast<Bytef*>(input_ + inputPosition_);
        stream_.avail_in = static_cast<uInt>(inputFill_ - inputPosition_);
        int code = inflate(&stream_, Z_NO_FLUSH);
        inputPosition_ = inputFill_ - static_cast<int>(stream_.avail_in);
        if (code != Z_OK) {
            endInflating(code, "Corrupt compressed data: the zlib stream ends here");
            break;
        }
    }
    return size - static_cast<int>(stream_.avail_out);
}

int ZlibBuffer::writeBlock(const char* data, int size)
{
    if (!deflating_ || !sink_)
        return 0;
    if (result_ != Z_OK) {
        reportWritten(result_);
        return result_;
    }
    if (size <= 0)
        return 0;
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    stream_.avail_in = static_cast<uInt>(size);
    do {
        stream_.next_out = reinterpret_cast<Bytef*>(output_);
        stream_.avail_out = blockSize;
        int code = deflate(&stream_, Z_NO_FLUSH);
        // Z_BUF_ERROR only says that this round had nothing left to do.
        if (code != Z_OK && code != Z_BUF_ERROR) {
            result_ = code;
            ReportError(code, "zlib compression failed");
            reportWritten(code);
            return code;
        }
        int produced = blockSize - static_cast<int>(stream_.avail_out);
        if (produced > 0)
            sink_->write(output_, produced);
    } while (stream_.avail_in > 0 || stream_.avail_out == 0);
    reportWritten(size);
    return size;
}

void ZlibBuffer::finishDeflating()
{
    if (result_ != Z_OK || !sink_)
        return;
    stream_.next_in = nullptr;
    stream_.avail_in = 0;
    int code;
    do {
        stream_.next_out = reinterpret_cast<Bytef*>(output_);
        stream_.avail_out = blockSize;
        code = deflate(&stream_, Z_FINISH);
        int produced = blockSize - static_cast<int>(stream_.avail_out);
        if (produced > 0)
            sink_->write(output_, produced);
    } while (code == Z_OK);
    if (code != Z_STREAM_END) {
        result_ = code;
        ReportError(code, "zlib compression could not finish its stream");
    }
}

}  // namespace

std::unique_ptr<FilterBuffer> newInflateBuffer(std::istream* source)
{
    return std::make_unique<ZlibBuffer>(false, source, nullptr);
}

std::unique_ptr<FilterBuffer> newDeflateBuffer(std::ostream* sink)
{
    return std::make_unique<ZlibBuffer>(true, nullptr, sink);
}
