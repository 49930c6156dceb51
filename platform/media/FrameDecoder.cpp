// The frame decoder (FrameDecoder.h). Frames are found by their index: sequential requests decode
// straight on, others seek to the key frame at or before the index and decode forward to it. A
// frame the file does not store (a dropped frame) is the one before it. The picture is
// converted to the decoder's default bitmap: 16 bits 5-5-5 for 16-bit RGB sources, 24 bits for
// everything else, rows bottom-up and padded to 4 bytes.
#include "media/FrameDecoder.h"

#include "host/Object.h"
#include "media/Input.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <cstring>
#include <string>
#include <vector>

namespace platform::media {

namespace {

// Requests this far ahead of the last frame decode on instead of seeking.
constexpr int64_t decodeAheadLimit = 12;

bool isSixteenBitRgb(AVPixelFormat format)
{
    switch (format) {
    case AV_PIX_FMT_RGB555LE:
    case AV_PIX_FMT_RGB555BE:
    case AV_PIX_FMT_BGR555LE:
    case AV_PIX_FMT_BGR555BE:
    case AV_PIX_FMT_RGB565LE:
    case AV_PIX_FMT_RGB565BE:
    case AV_PIX_FMT_BGR565LE:
    case AV_PIX_FMT_BGR565BE:
    case AV_PIX_FMT_RGB444LE:
    case AV_PIX_FMT_RGB444BE:
    case AV_PIX_FMT_BGR444LE:
    case AV_PIX_FMT_BGR444BE:
        return true;
    default:
        return false;
    }
}

}  // namespace

class FrameDecoder final : public host::Object<FrameDecoder, IGetFrame> {
public:
    FrameDecoder(FormatPtr input, CodecPtr decoder, int index, LONG length)
        : input(std::move(input))
        , decoder(std::move(decoder))
        , index(index)
        , length(length)
    {
    }

    static constexpr const char* interfaceName = "IGetFrame";
    static std::span<const Interface> interfaces()
    {
        static const Interface table[] = {
            answer<IGetFrame>(IID_IGetFrame),
        };
        return table;
    }

    LPVOID frame(LONG position);

private:
    ~FrameDecoder() override { sws_freeContext(scaler); }

    void seekTo(int64_t position);
    bool convert(const AVFrame* picture);

    FormatPtr input;
    CodecPtr decoder;
    int index;
    LONG length;
    FramePtr current{av_frame_alloc()};
    FramePtr next{av_frame_alloc()};
    int64_t currentIndex = -1;
    bool haveNext = false;
    bool draining = false;
    LONG shown = -1;
    SwsContext* scaler = nullptr;
    std::vector<unsigned char> bitmap;
};

void FrameDecoder::seekTo(int64_t position)
{
    av_seek_frame(input.get(), index, position, AVSEEK_FLAG_BACKWARD);
    avcodec_flush_buffers(decoder.get());
    av_frame_unref(current.get());
    currentIndex = -1;
    haveNext = false;
    draining = false;
}

LPVOID FrameDecoder::frame(LONG position)
{
    if (position < 0 || position >= length)
        return nullptr;
    if (position == shown)
        return bitmap.data();
    if (position < currentIndex || (currentIndex < 0 && position > 0 && !haveNext)
        || position - currentIndex > decodeAheadLimit)
        seekTo(position);
    for (;;) {
        if (!haveNext) {
            haveNext = decodeNext(input.get(), decoder.get(), index, draining, next.get());
            if (!haveNext)
                break;
        }
        if (next->best_effort_timestamp > position)
            break;
        std::swap(current, next);
        currentIndex = current->best_effort_timestamp;
        av_frame_unref(next.get());
        haveNext = false;
    }
    // Past the last stored frame (a file that ends early) there is no frame; a frame missing
    // between two stored ones is the one before it.
    if (currentIndex < 0 || (!haveNext && currentIndex < position) || !convert(current.get()))
        return nullptr;
    shown = position;
    return bitmap.data();
}

bool FrameDecoder::convert(const AVFrame* picture)
{
    auto source = static_cast<AVPixelFormat>(picture->format);
    int width = picture->width;
    int height = picture->height;
    if (width <= 0 || height <= 0)
        return false;
    bool sixteen = isSixteenBitRgb(source);
    AVPixelFormat wanted = sixteen ? AV_PIX_FMT_RGB555LE : AV_PIX_FMT_BGR24;
    int bits = sixteen ? 16 : 24;
    size_t rowBytes = (static_cast<size_t>(width) * bits / 8 + 3) & ~size_t{3};
    size_t size = sizeof(BITMAPINFOHEADER) + rowBytes * height;
    if (bitmap.size() != size) {
        bitmap.assign(size, 0);
        BITMAPINFOHEADER header{};
        header.biSize = sizeof header;
        header.biWidth = width;
        header.biHeight = height;
        header.biPlanes = 1;
        header.biBitCount = static_cast<WORD>(bits);
        header.biCompression = BI_RGB;
        header.biSizeImage = static_cast<DWORD>(rowBytes * height);
        std::memcpy(bitmap.data(), &header, sizeof header);
    }
    scaler = sws_getCachedContext(
        scaler, width, height, source, width, height, wanted, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!scaler)
        return false;
    // The bitmap's first row is the picture's bottom row: write upwards from the last row.
    uint8_t* rows[4]
        = {bitmap.data() + sizeof(BITMAPINFOHEADER) + rowBytes * (height - 1), nullptr, nullptr, nullptr};
    int pitches[4] = {-static_cast<int>(rowBytes), 0, 0, 0};
    return sws_scale(scaler, picture->data, picture->linesize, 0, height, rows, pitches) == height;
}

PGETFRAME openFrameDecoder(const char* path, int index, LONG length)
{
    FormatPtr input;
    if (openInput(path, true, input) != S_OK || index >= static_cast<int>(input->nb_streams))
        return nullptr;
    for (unsigned i = 0; i < input->nb_streams; ++i)
        if (static_cast<int>(i) != index)
            input->streams[i]->discard = AVDISCARD_ALL;
    CodecPtr decoder = openDecoder(input.get(), index);
    if (!decoder)
        return nullptr;
    return new FrameDecoder(std::move(input), std::move(decoder), index, length);
}

}  // namespace platform::media

LPVOID AVIStreamGetFrame(PGETFRAME frames, LONG position)
{
    platform::media::FrameDecoder* decoder = platform::media::FrameDecoder::from(frames);
    return decoder ? decoder->frame(position) : nullptr;
}

HRESULT AVIStreamGetFrameClose(PGETFRAME frames)
{
    if (!platform::media::FrameDecoder::from(frames))
        return AVIERR_BADPARAM;
    frames->Release();
    return AVIERR_OK;
}
