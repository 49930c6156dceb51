// Writing AVI files (AviWriter.h): the muxer's header goes out when the one video stream has its
// format, frames follow as packets in order, and the last reference to the file writes the index
// and closes it. Full frames are stored as the bitmaps give them, bottom-up, which the muxer
// records with flipped_raw_rgb.
#include "media/AviWriter.h"

#include <cstring>

namespace platform::media {

// Stores video frames through two cooperating objects: the file writer owns the muxer context, and
// the write stream turns formats and frames into muxer calls. The order is openWriteFile,
// createWriteStream, one successful setFormat or setCodec, then frames with rising numbers.
// headerWritten and formatSet enforce it, so a frame sent too early gets AVIERR_ERROR.
// Uncompressed frames enter through setFormat and write; setCodec and writePacket, which these two
// use, take any codec's parameters and packets.
class AviFileWriter final : public host::Object<AviFileWriter, IAVIFile> {
public:
    explicit AviFileWriter(AVFormatContext* output)
        : output(output)
    {
    }

    static constexpr const char* interfaceName = "IAVIFile";
    static std::span<const Interface> interfaces()
    {
        static const Interface table[] = {
            answer<IAVIFile>(IID_IAVIFile),
        };
        return table;
    }

    AVFormatContext* context() const { return output; }

    HRESULT start()
    {
        AVDictionary* options = nullptr;
        av_dict_set(&options, "flipped_raw_rgb", "1", 0);
        int result = avformat_write_header(output, &options);
        // The muxer leaves the entries it didn't use in the dictionary, so it is freed whether or
        // not the header was written.
        av_dict_free(&options);
        if (result < 0)
            return AVIERR_FILEWRITE;
        headerWritten = true;
        return AVIERR_OK;
    }

    HRESULT write(AVPacket* packet)
    {
        if (!headerWritten)
            return AVIERR_ERROR;
        // The packet stays the caller's to free. With one stream per file there is nothing to
        // interleave, so it goes straight to the muxer.
        return av_write_frame(output, packet) < 0 ? AVIERR_FILEWRITE : AVIERR_OK;
    }

private:
    ~AviFileWriter() override
    {
        // The trailer needs a written header and an open output, so it comes before the close, and
        // the context goes last because it holds both.
        if (headerWritten)
            av_write_trailer(output);
        avio_closep(&output->pb);
        avformat_free_context(output);
    }

    AVFormatContext* output;
    bool headerWritten = false;
};

AviWriteStream::AviWriteStream(AviFileWriter* file, AVStream* stream, const AVISTREAMINFOA& description)
    : file(file)
    , stream(stream)
{
    // The AVStream belongs to the file's context, so this reference must last as long as the
    // stream does.
    file->AddRef();
    info = description;
    // The caller's length is dropped; it grows with the frames actually written.
    info.dwLength = 0;
}

AviWriteStream::~AviWriteStream() { file->Release(); }

HRESULT AviWriteStream::setCodec(const AVCodecParameters& parameters)
{
    // The header can be written only once, so the format is final after the first success.
    if (formatSet)
        return AVIERR_UNSUPPORTED;
    if (avcodec_parameters_copy(stream->codecpar, &parameters) < 0)
        return AVIERR_MEMORY;
    // One tick is one frame: scale 1 and rate 15 give a time base of 1/15 and a frame rate of
    // 15/1. Both must be set before start writes the header.
    stream->time_base = {static_cast<int>(info.dwScale), static_cast<int>(info.dwRate)};
    stream->avg_frame_rate = {static_cast<int>(info.dwRate), static_cast<int>(info.dwScale)};
    if (HRESULT result = file->start())
        return result;
    // Set only after the header is out, so a failed start leaves the stream refusing frames.
    formatSet = true;
    return AVIERR_OK;
}

HRESULT AviWriteStream::setFormat(LONG, LPVOID format, LONG size)
{
    if (size < static_cast<LONG>(sizeof(BITMAPINFOHEADER)))
        return AVIERR_BADFORMAT;
    BITMAPINFOHEADER header;
    std::memcpy(&header, format, sizeof header);
    // Only uncompressed 24-bit pictures with a positive height, meaning bottom-up rows, are
    // accepted, which is what flipped_raw_rgb declares.
    if (header.biBitCount != 24 || header.biCompression != BI_RGB || header.biWidth <= 0
        || header.biHeight <= 0 || header.biPlanes != 1)
        return AVIERR_BADFORMAT;
    AVCodecParameters* parameters = avcodec_parameters_alloc();
    if (!parameters)
        return AVIERR_MEMORY;
    parameters->codec_type = AVMEDIA_TYPE_VIDEO;
    parameters->codec_id = AV_CODEC_ID_RAWVIDEO;
    parameters->codec_tag = 0;
    parameters->format = AV_PIX_FMT_BGR24;
    parameters->width = header.biWidth;
    parameters->height = header.biHeight;
    parameters->bits_per_coded_sample = 24;
    HRESULT result = setCodec(*parameters);
    // setCodec has copied the parameters, so they are freed on success and failure alike.
    avcodec_parameters_free(&parameters);
    return result;
}

HRESULT AviWriteStream::writePacket(const uint8_t* data, int size, int64_t frame, bool key)
{
    if (!formatSet)
        return AVIERR_ERROR;
    // Numbers may skip ahead but not repeat or go back: after frame 2, frame 5 is accepted and
    // makes the length 6, and frame 4 is then refused.
    if (frame < nextFrame)
        return AVIERR_BADPARAM;
    PacketPtr packet(av_packet_alloc());
    if (!packet || av_new_packet(packet.get(), size) < 0)
        return AVIERR_MEMORY;
    if (size > 0)
        std::memcpy(packet->data, data, size);
    packet->stream_index = stream->index;
    // The muxer may replace the stream's time base when it writes the header, so frame numbers are
    // converted to whatever it uses now.
    packet->pts = packet->dts = av_rescale_q(
        frame, {static_cast<int>(info.dwScale), static_cast<int>(info.dwRate)}, stream->time_base);
    packet->duration = 1;
    if (key)
        packet->flags |= AV_PKT_FLAG_KEY;
    if (HRESULT result = file->write(packet.get()))
        return result;
    // Reached only after a successful write, so a failed frame changes neither the order check nor
    // the length.
    nextFrame = frame + 1;
    info.dwLength = static_cast<DWORD>(nextFrame);
    return AVIERR_OK;
}

HRESULT AviWriteStream::write(
    LONG start, LONG, LPVOID buffer, LONG size, DWORD flags, LONG* samplesWritten, LONG* bytesWritten)
{
    if (HRESULT result
        = writePacket(static_cast<const uint8_t*>(buffer), size, start, (flags & AVIIF_KEYFRAME) != 0))
        return result;
    if (samplesWritten)
        *samplesWritten = 1;
    if (bytesWritten)
        *bytesWritten = size;
    return AVIERR_OK;
}

HRESULT openWriteFile(LPCSTR name, PAVIFILE* result)
{
    quietFfmpeg();
    AVFormatContext* output = nullptr;
    // The format is named outright, so the file is an AVI whatever its extension.
    if (avformat_alloc_output_context2(&output, nullptr, "avi", name) < 0 || !output)
        return AVIERR_MEMORY;
    if (avio_open(&output->pb, name, AVIO_FLAG_WRITE) < 0) {
        // No writer owns the context yet, so it must be freed here.
        avformat_free_context(output);
        return AVIERR_FILEOPEN;
    }
    *result = new AviFileWriter(output);
    return AVIERR_OK;
}

HRESULT createWriteStream(PAVIFILE file, const AVISTREAMINFOA& info, AviStream** stream)
{
    // Both numbers become parts of fractions in setCodec, so neither may be 0.
    if (info.fccType != streamtypeVIDEO || info.dwRate == 0 || info.dwScale == 0)
        return AVIERR_BADFORMAT;
    AviFileWriter* writer = AviFileWriter::from(file);
    if (!writer)
        return AVIERR_BADPARAM;
    AVFormatContext* output = writer->context();
    // One video stream per file: the header goes out with its format.
    if (output->nb_streams > 0)
        return AVIERR_UNSUPPORTED;
    // The new stream is allocated inside the context and is freed with it, not by AviWriteStream.
    AVStream* created = avformat_new_stream(output, nullptr);
    if (!created)
        return AVIERR_MEMORY;
    *stream = new AviWriteStream(writer, created, info);
    return AVIERR_OK;
}

}  // namespace platform::media
