// One opened media file for reading through FFmpeg: the demuxer context and, on demand, a decoder
// for one of its streams. Each reader owns its own Input, so a video stream and an audio stream
// of the same file can be read from different threads.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "platform/types.h"

#include <functional>
#include <memory>

namespace platform::media {

struct FormatCloser {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
struct CodecCloser {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct PacketFreer {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameFreer {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
using FormatPtr = std::unique_ptr<AVFormatContext, FormatCloser>;
using CodecPtr = std::unique_ptr<AVCodecContext, CodecCloser>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFreer>;
using FramePtr = std::unique_ptr<AVFrame, FrameFreer>;

// Routes FFmpeg's own messages into the platform log (once per process).
void quietFfmpeg();

// Opens `path` and reads its stream information; with aviOnly, only the AVI demuxer is tried.
// S_OK, AVIERR_FILEOPEN (cannot be opened) or AVIERR_BADFORMAT (not a file of that kind).
HRESULT openInput(const char* path, bool aviOnly, FormatPtr& input);

// The index of stream `nth` (0: the first) of `type`, or -1.
int findStream(AVFormatContext* input, AVMediaType type, int nth);

// Makes the demuxer pass over every stream but `index`: reading packets meets only that one.
void readOnlyStream(AVFormatContext* input, int index);

// A decoder opened for stream `index` on `threads` threads (0: as many as FFmpeg chooses); null
// when there is none.
CodecPtr openDecoder(AVFormatContext* input, int index, int threads = 0);

// The next decoded frame of stream `index` into `frame` (its best-effort timestamp may be
// missing), reading packets as the decoder needs them; false at the end. `draining` starts false and records
// that the file has ended (the decoder then gives up the frames it still holds). Damaged packets are skipped.
// Packets before time `skipBefore` are read but not decoded (for streams of intra frames only); `skipped`,
// when given, is raised to the time of the last one. `direct`, when given, is offered each packet
// first: it decodes it into the frame (true) or leaves it to the decoder (false).
using DirectDecode = std::function<bool(const AVPacket&, AVFrame*)>;
bool decodeNext(AVFormatContext* input, AVCodecContext* decoder, int index, bool& draining, AVFrame* frame,
    int64_t skipBefore = INT64_MIN, int64_t* skipped = nullptr, const DirectDecode& direct = nullptr);

}  // namespace platform::media
