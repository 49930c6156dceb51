// Compression of written AVI streams: the options that stand in for the compression dialog (the
// compressor named by TORVIK_AVI_COMPRESSOR) and the compressing stream, which converts each
// full 24-bit frame to the encoder's picture format and writes what the encoder gives to the
// stream below it. Every frame is a key frame, as the writer asks.
#include "media/AviWriter.h"

#include "platform/host.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <cstdlib>
#include <cstring>
#include <string>

namespace platform::media {

namespace {

// Maps a four-character code to an FFmpeg encoder in two steps, code to codec id and id to
// encoder. Null means the code is unknown, no encoder is built in, or AVI cannot carry the codec.
const AVCodec* encoderFor(FOURCC handler)
{
    // av_codec_get_id walks a list of tag tables, so the list has to end with a null entry.
    const AVCodecTag* const tags[] = {avformat_get_riff_video_tags(), nullptr};
    AVCodecID id = av_codec_get_id(tags, handler);
    // Raw video is refused here because uncompressed output goes through FullFrameStream, not an
    // encoder.
    if (id == AV_CODEC_ID_NONE || id == AV_CODEC_ID_RAWVIDEO)
        return nullptr;
    const AVCodec* codec = avcodec_find_encoder(id);
    if (!codec
        || avformat_query_codec(av_guess_format("avi", nullptr, nullptr), id, FF_COMPLIANCE_NORMAL) != 1)
        return nullptr;
    return codec;
}

class CompressedStream final : public AviStream {
public:
    CompressedStream(AviWriteStream* target, const AVCodec* codec, FOURCC handler, DWORD quality)
        : target(target)
        , codec(codec)
        , quality(quality)
    {
        // The reference keeps the stream below alive until the destructor has written the last
        // packets to it.
        target->AddRef();
        info = target->description();
        info.fccHandler = handler;
    }

    HRESULT setFormat(LONG position, LPVOID format, LONG size) override;
    HRESULT write(LONG start, LONG samples, LPVOID buffer, LONG size, DWORD flags, LONG* samplesWritten,
        LONG* bytesWritten) override;

private:
    // Sending a null frame puts the encoder into draining mode, so packets it still holds come
    // out. This has to happen before the target is released, since drain() writes to it.
    ~CompressedStream() override
    {
        if (encoder) {
            avcodec_send_frame(encoder.get(), nullptr);
            drain();
        }
        sws_freeContext(scaler);
        target->Release();
    }

    // Writes every packet the encoder has ready.
    HRESULT drain();

    AviWriteStream* target;
    const AVCodec* codec;
    DWORD quality;
    // Null until setFormat opens it; write() refuses frames until then, and setFormat refuses a
    // second format afterwards.
    CodecPtr encoder;
    FramePtr picture{av_frame_alloc()};
    SwsContext* scaler = nullptr;
    int width = 0;
    int height = 0;
    // Bytes in one source row, including its padding.
    size_t rowBytes = 0;
};

HRESULT CompressedStream::setFormat(LONG, LPVOID format, LONG size)
{
    if (encoder || size < static_cast<LONG>(sizeof(BITMAPINFOHEADER)))
        return AVIERR_BADFORMAT;
    BITMAPINFOHEADER header;
    // Copied out, so the caller's buffer needs no particular alignment.
    std::memcpy(&header, format, sizeof header);
    // A negative height would mean rows stored top-down; write() relies on bottom-up rows, so only
    // positive heights pass.
    if (header.biBitCount != 24 || header.biCompression != BI_RGB || header.biWidth <= 0
        || header.biHeight <= 0)
        return AVIERR_BADFORMAT;
    width = header.biWidth;
    height = header.biHeight;
    // Rows are padded to a multiple of 4 bytes: a width of 5 gives 15 bytes, rounded up to 16.
    rowBytes = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
    encoder.reset(avcodec_alloc_context3(codec));
    if (!encoder)
        return AVIERR_MEMORY;
    encoder->width = width;
    encoder->height = height;
    // One tick lasts one frame (scale 1 and rate 25 give 1/25 second), so frame numbers serve
    // directly as timestamps.
    encoder->time_base = {static_cast<int>(info.dwScale), static_cast<int>(info.dwRate)};
    encoder->gop_size = 1;
    encoder->max_b_frames = 0;
    // Picks, from the formats the encoder accepts, the one that loses least from BGR24.
    encoder->pix_fmt = codec->pix_fmts
        ? avcodec_find_best_pix_fmt_of_list(codec->pix_fmts, AV_PIX_FMT_BGR24, 0, nullptr)
        : AV_PIX_FMT_BGR24;
    // The dialog's quality scale, 0 to 10000 (0: the compressor's default), as a fixed quantiser
    // from 31 (worst) down to 1 (best); without one, a good fixed quality.
    int quantiser = quality == 0 ? 3 : 31 - static_cast<int>(quality) * 30 / 10000;
    // Without this flag the encoder would not take global_quality as a fixed quantiser. A quality
    // of 7500 gives 31 - 22 = 9, and 10000 gives 1.
    encoder->flags |= AV_CODEC_FLAG_QSCALE;
    encoder->global_quality = FF_QP2LAMBDA * quantiser;
    if (avcodec_open2(encoder.get(), codec, nullptr) < 0) {
        // Dropping the unopened context keeps write() refusing frames and lets setFormat be tried
        // again.
        encoder.reset();
        return AVIERR_CANTCOMPRESS;
    }
    // av_frame_get_buffer sizes its allocation from these three fields, so they come first.
    picture->format = encoder->pix_fmt;
    picture->width = width;
    picture->height = height;
    if (av_frame_get_buffer(picture.get(), 0) < 0)
        return AVIERR_MEMORY;
    // Source and target sizes are equal: only the pixel format changes.
    scaler = sws_getContext(width, height, AV_PIX_FMT_BGR24, width, height, encoder->pix_fmt, SWS_BILINEAR,
        nullptr, nullptr, nullptr);
    if (!scaler)
        return AVIERR_CANTCOMPRESS;
    AVCodecParameters* parameters = avcodec_parameters_alloc();
    if (!parameters)
        return AVIERR_MEMORY;
    // Taken after avcodec_open2, so that any extra data the encoder produced on opening is
    // included.
    avcodec_parameters_from_context(parameters, encoder.get());
    // The stream is tagged with the code the caller chose, which may be one of several that map to
    // the same codec.
    parameters->codec_tag = info.fccHandler;
    HRESULT result = target->setCodec(*parameters);
    avcodec_parameters_free(&parameters);
    return result;
}

HRESULT CompressedStream::drain()
{
    PacketPtr packet(av_packet_alloc());
    if (!packet)
        return AVIERR_MEMORY;
    // The loop ends when the encoder wants another frame or is fully drained; neither counts as a
    // failure.
    while (avcodec_receive_packet(encoder.get(), packet.get()) == 0) {
        HRESULT result = target->writePacket(
            packet->data, packet->size, packet->pts, (packet->flags & AV_PKT_FLAG_KEY) != 0);
        // The packet is reused, so its data is let go before the result is looked at, on success
        // and failure alike.
        av_packet_unref(packet.get());
        if (result)
            return result;
    }
    return AVIERR_OK;
}

// Takes one frame per call: `start` is its frame number, and the sample count and flags are
// ignored.
HRESULT CompressedStream::write(
    LONG start, LONG, LPVOID buffer, LONG size, DWORD, LONG* samplesWritten, LONG* bytesWritten)
{
    if (!encoder)
        return AVIERR_ERROR;
    // The buffer must hold every padded row: a 5 by 4 picture needs 16 * 4 = 64 bytes.
    if (static_cast<size_t>(size) < rowBytes * height)
        return AVIERR_BADPARAM;
    // The encoder may still hold a reference to the previous picture's buffer; this gives the
    // frame a buffer of its own before it is overwritten.
    if (av_frame_make_writable(picture.get()) < 0)
        return AVIERR_MEMORY;
    // Rows come bottom-up: read them from the last one upwards.
    const uint8_t* rows[4]
        = {static_cast<const uint8_t*>(buffer) + rowBytes * (height - 1), nullptr, nullptr, nullptr};
    // The negative pitch makes swscale step back one row at a time from the bottom-up bitmap's
    // last row, which is the picture's top.
    int pitches[4] = {-static_cast<int>(rowBytes), 0, 0, 0};
    sws_scale(scaler, rows, pitches, 0, height, picture->data, picture->linesize);
    picture->pts = start;
    picture->pict_type = AV_PICTURE_TYPE_I;
    if (avcodec_send_frame(encoder.get(), picture.get()) < 0)
        return AVIERR_CANTCOMPRESS;
    if (HRESULT result = drain())
        return result;
    if (samplesWritten)
        *samplesWritten = 1;
    // Reports the size of the frame taken in, not of the compressed packet.
    if (bytesWritten)
        *bytesWritten = size;
    return AVIERR_OK;
}

// "Full frames" chosen as the compressor: a stream of its own (the caller releases it apart from
// the stream below) that hands every call on unchanged.
class FullFrameStream final : public AviStream {
public:
    explicit FullFrameStream(AviStream* target)
        : target(target)
    {
        target->AddRef();
        info = target->description();
    }
    HRESULT setFormat(LONG position, LPVOID format, LONG size) override
    {
        return target->setFormat(position, format, size);
    }
    HRESULT write(LONG start, LONG samples, LPVOID buffer, LONG size, DWORD flags, LONG* samplesWritten,
        LONG* bytesWritten) override
    {
        return target->write(start, samples, buffer, size, flags, samplesWritten, bytesWritten);
    }

private:
    ~FullFrameStream() override { target->Release(); }

    AviStream* target;
};

// The compressor's four-character code from the setting, padded with spaces; "DIB " when unset.
FOURCC compressorSetting()
{
    const char* value = std::getenv("TORVIK_AVI_COMPRESSOR");
    if (!value || !*value)
        return comptypeDIB;
    std::string code(value);
    // Pads or cuts to exactly four characters: "XY" becomes "XY" and two spaces, and a longer
    // value keeps its first four.
    code.resize(4, ' ');
    return mmioFOURCC(code[0], code[1], code[2], code[3]);
}

}  // namespace

bool haveCompressor(FOURCC handler) { return handler == comptypeDIB || encoderFor(handler) != nullptr; }

// Only a file stream whose format is not yet set qualifies, because the compressing stream sets
// the codec on it itself. The dynamic_cast also turns away a null target and other kinds of
// stream.
HRESULT createCompressedStream(AviStream* target, const AVICOMPRESSOPTIONS& options, AviStream** stream)
{
    auto written = dynamic_cast<AviWriteStream*>(target);
    if (!written || written->started())
        return AVIERR_BADPARAM;
    // A zero handler, as in options left cleared, also means full frames.
    if (options.fccHandler == comptypeDIB || options.fccHandler == 0) {
        *stream = new FullFrameStream(target);
        return AVIERR_OK;
    }
    const AVCodec* codec = encoderFor(options.fccHandler);
    if (!codec)
        return AVIERR_UNSUPPORTED;
    *stream = new CompressedStream(written, codec, options.fccHandler, options.dwQuality);
    return AVIERR_OK;
}

}  // namespace platform::media

// Shows no window: each stream gets the same options, built from the environment setting.
BOOL AVISaveOptions(HWND, UINT, int streams, PAVISTREAM* stream, LPAVICOMPRESSOPTIONS* options)
{
    if (streams < 1 || !stream || !options)
        return FALSE;
    FOURCC handler = platform::media::compressorSetting();
    if (!platform::media::haveCompressor(handler)) {
        std::string text = "TORVIK_AVI_COMPRESSOR names no compressor this machine has: ";
        // The variable is set here: an unset one gives "DIB ", which haveCompressor accepts.
        text += std::getenv("TORVIK_AVI_COMPRESSOR");
        platform::log(1, text.c_str());
        return FALSE;
    }
    for (int i = 0; i < streams; ++i) {
        if (!options[i])
            return FALSE;
        *options[i] = {};
        options[i]->fccType = streamtypeVIDEO;
        options[i]->fccHandler = handler;
        options[i]->dwKeyFrameEvery = 1;
        // dwQuality stays 0 from the clearing above, so CompressedStream uses its default
        // quantiser of 3.
        options[i]->dwFlags = AVICOMPRESSF_VALID | AVICOMPRESSF_KEYFRAMES;
    }
    return TRUE;
}
