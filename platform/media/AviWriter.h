// AVI files being written: the file (the AVI muxer on a file opened at creation) and its video
// streams, which take packets already in their stored form (full frames or a compressor's output).
#pragma once

#include "media/AviStream.h"
#include "media/Input.h"

namespace platform::media {

class AviFileWriter;

class AviWriteStream final : public AviStream {
public:
    AviWriteStream(AviFileWriter* file, AVStream* stream, const AVISTREAMINFOA& description);

    // Full frames: a 24-bit bitmap header (rows bottom-up, as the file stores them).
    HRESULT setFormat(LONG position, LPVOID format, LONG size) override;
    HRESULT write(LONG start, LONG samples, LPVOID buffer, LONG size, DWORD flags, LONG* samplesWritten,
        LONG* bytesWritten) override;

    // The compressed form a compressing stream writes (codec, size, four-character code), set
    // instead of setFormat; the file's header is written then.
    HRESULT setCodec(const AVCodecParameters& parameters);
    HRESULT writePacket(const uint8_t* data, int size, int64_t frame, bool key);
    bool started() const { return formatSet; }

private:
    ~AviWriteStream() override;

    AviFileWriter* file;
    AVStream* stream;
    bool formatSet = false;
    int64_t nextFrame = 0;
};

}  // namespace platform::media
