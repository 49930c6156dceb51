// Opening media files and their decoders through FFmpeg (Input.h).
#include "media/Input.h"

#include "platform/host.h"
#include "platform/media.h"

#include <cstdio>
#include <mutex>

namespace platform::media {

namespace {

// Takes a path to decoded frames through FFmpeg. openInput makes the demuxer context, a stream
// index is chosen, readOnlyStream drops the other streams, openDecoder makes the decoder, and
// decodeNext then alternates between taking frames out and feeding packets in. Everything that
// lasts between those calls sits in the caller's context, decoder and draining flag, so one such
// set serves one thread at a time.
void logLine(void*, int level, const char* format, va_list arguments)
{
    // FFmpeg's level numbers rise with verbosity, so this drops information and debug messages and
    // keeps warnings and errors.
    if (level > AV_LOG_WARNING)
        return;
    char text[512];
    std::vsnprintf(text, sizeof text, format, arguments);
    platform::log(4, text);
}

}  // namespace

void quietFfmpeg()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(logLine); });
}

HRESULT openInput(const char* path, bool aviOnly, FormatPtr& input)
{
    quietFfmpeg();
    input.reset();
    if (!path)
        return AVIERR_BADPARAM;
    // A trial open tells a file that cannot be opened from one of the wrong kind; the test on
    // avformat_open_input below lumps both together.
    if (std::FILE* file = std::fopen(path, "rb"))
        std::fclose(file);
    else
        return AVIERR_FILEOPEN;
    AVFormatContext* context = nullptr;
    const AVInputFormat* format = aviOnly ? av_find_input_format("avi") : nullptr;
    // On failure FFmpeg frees the context itself, so input takes ownership after success.
    if (avformat_open_input(&context, path, format, nullptr) < 0)
        return AVIERR_BADFORMAT;
    input.reset(context);
    if (avformat_find_stream_info(context, nullptr) < 0) {
        input.reset();
        return AVIERR_BADFORMAT;
    }
    return S_OK;
}

int findStream(AVFormatContext* input, AVMediaType type, int nth)
{
    // nth counts down on matching streams only: with video, audio, audio and nth 1, stream 1
    // lowers it to 0 and stream 2 is returned.
    for (unsigned i = 0; i < input->nb_streams; ++i)
        if (input->streams[i]->codecpar->codec_type == type && nth-- == 0)
            return static_cast<int>(i);
    return -1;
}

void readOnlyStream(AVFormatContext* input, int index)
{
    for (unsigned i = 0; i < input->nb_streams; ++i)
        if (static_cast<int>(i) != index)
            input->streams[i]->discard = AVDISCARD_ALL;
}

CodecPtr openDecoder(AVFormatContext* input, int index, int threads)
{
    const AVCodecParameters* parameters = input->streams[index]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (!codec)
        return nullptr;
    CodecPtr decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), parameters) < 0)
        return nullptr;
    decoder->pkt_timebase = input->streams[index]->time_base;
    decoder->thread_count = threads;
    if (avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return nullptr;
    return decoder;
}

bool decodeNext(AVFormatContext* input, AVCodecContext* decoder, int index, bool& draining, AVFrame* frame,
    int64_t skipBefore, int64_t* skipped, const DirectDecode& direct)
{
    PacketPtr packet(av_packet_alloc());
    if (!packet)
        return false;
    for (;;) {
        // Frames come out before packets go in, since one packet may yield several; EAGAIN alone
        // means that more input is needed.
        int received = avcodec_receive_frame(decoder, frame);
        if (received == 0)
            return true;
        if (received != AVERROR(EAGAIN))
            return false;
        if (av_read_frame(input, packet.get()) < 0) {
            if (draining)
                return false;
            // The null packet starts the drain. The loop then collects the frames still held until
            // the decoder reports its end.
            draining = true;
            avcodec_send_packet(decoder, nullptr);
            continue;
        }
        // A packet with neither time cannot be compared with skipBefore, so it is decoded.
        int64_t time = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
        if (packet->stream_index == index && time != AV_NOPTS_VALUE && time < skipBefore) {
            if (skipped && time > *skipped)
                *skipped = time;
        } else if (packet->stream_index == index && packet->size > 0) {
            // An intra-only decoder holds no frame once it gives none, so the order stays.
            if (direct && direct(*packet, frame)) {
                av_packet_unref(packet.get());
                return true;
            }
            // An empty packet (a frame the file leaves out) would read as the end to the decoder.
            avcodec_send_packet(decoder, packet.get());
        }
        av_packet_unref(packet.get());
    }
}

}  // namespace platform::media
