// The frame decoder (FrameDecoder.h). Frames are found by their index: sequential requests decode
// straight on, others seek to the key frame at or before the index and decode forward to it
// (codecs that reorder frames count them from the start instead). A frame the file does not
// store (a dropped frame) is the one before it. While the caller paints a frame, lanes of their
// own decode the next ones. The picture is converted to the decoder's default bitmap: 16 bits
// 5-5-5 for 16-bit RGB sources, 24 bits for everything else, rows bottom-up, padded to 4 bytes.
#include "media/FrameDecoder.h"

#include "host/Object.h"
#include "media/Input.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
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

// One decoding lane: its own reading of the file, its own decoder, and the frame it last made
// for the frame decoder to hand out.
class Lane {
public:
    Lane(FormatPtr input, CodecPtr decoder, int index, bool intraOnly)
        : input(std::move(input))
        , decoder(std::move(decoder))
        , index(index)
        , intraOnly(intraOnly)
    {
    }

    // Whether the codec reorders frames (predicted frames after those that show before them).
    // A file that stores only decoding times (AVI) then gives no usable showing times: the lane
    // counts frames from the start instead, and goes back by starting over. Found from the
    // first frames; the lane is back at the start afterwards.
    bool measureReordering()
    {
        seekTo(0);
        int64_t skipped = -1;
        for (int frames = 0; frames < 2
             && decodeNext(input.get(), decoder.get(), index, draining, next.get(), INT64_MIN, &skipped);
             ++frames) {
            const AVStream* stream = input->streams[index];
            int64_t start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
            reorders = reorders || decoder->has_b_frames > 0 || next->best_effort_timestamp == AV_NOPTS_VALUE
                || next->best_effort_timestamp - start != frames;
            av_frame_unref(next.get());
        }
        seekTo(0);
        return reorders;
    }
    ~Lane() { sws_freeContext(scaler); }

    // Decodes frame `position` into `out`; false when there is none.
    bool decodeInto(LONG position, std::vector<unsigned char>& out);

    // Under the frame decoder's lock: the frame asked of the lane, whether it works on it, and the
    // frame its bitmap holds (-1: none).
    LONG wanted = -1;
    bool busy = false;
    LONG holds = -1;
    std::vector<unsigned char> bitmap;
    std::thread thread;

private:
    void seekTo(int64_t position);
    // Decodes forward to `position`; with `skipping`, packets before it are not decoded.
    void decodeForward(LONG position, bool skipping, int64_t& skipped);
    bool convert(const AVFrame* picture, std::vector<unsigned char>& out);

    FormatPtr input;
    CodecPtr decoder;
    int index;
    bool intraOnly;
    FramePtr current{av_frame_alloc()};
    FramePtr next{av_frame_alloc()};
    int64_t currentIndex = -1;
    bool haveNext = false;
    bool draining = false;
    bool reorders = false;
    // Frames given by the decoder since the lane was at the start (counted when it reorders).
    int64_t counted = 0;
    int64_t nextIndex = -1;
    SwsContext* scaler = nullptr;
};

void Lane::seekTo(int64_t position)
{
    if (reorders)
        position = 0;
    counted = 0;
    av_seek_frame(input.get(), index, position, AVSEEK_FLAG_BACKWARD);
    avcodec_flush_buffers(decoder.get());
    av_frame_unref(current.get());
    currentIndex = -1;
    haveNext = false;
    draining = false;
}

void Lane::decodeForward(LONG position, bool skipping, int64_t& skipped)
{
    while (currentIndex != position) {
        if (!haveNext) {
            haveNext = decodeNext(input.get(), decoder.get(), index, draining, next.get(),
                skipping ? position : INT64_MIN, &skipped);
            if (!haveNext)
                return;
            // Without reordering a frame is known by its time; one without a time is passed over.
            if (!reorders && next->best_effort_timestamp == AV_NOPTS_VALUE) {
                av_frame_unref(next.get());
                haveNext = false;
                continue;
            }
            nextIndex = reorders ? counted++ : next->best_effort_timestamp;
        }
        if (nextIndex > position)
            return;
        std::swap(current, next);
        currentIndex = nextIndex;
        av_frame_unref(next.get());
        haveNext = false;
    }
}

bool Lane::decodeInto(LONG position, std::vector<unsigned char>& out)
{
    bool far = !reorders
        && ((currentIndex < 0 && position > 0 && !haveNext) || position - currentIndex > decodeAheadLimit);
    if (position < currentIndex || far)
        seekTo(position);
    // Intra frames need nothing before them: the lane decodes only the one asked for.
    int64_t skipped = -1;
    decodeForward(position, intraOnly, skipped);
    // The frame before a missing one was passed over: go back for it.
    if (currentIndex < position && skipped > currentIndex) {
        seekTo(position);
        decodeForward(position, false, skipped);
    }
    // Past the last stored frame (a file that ends early) there is no frame; a frame missing
    // between two stored ones is the one before it.
    return currentIndex >= 0 && (haveNext || currentIndex >= position) && convert(current.get(), out);
}

// The frame decoder: hands out the frame asked for and keeps the lanes decoding the frames after
// it, so sequential playback overlaps decoding with the caller's painting (and, for streams of
// intra frames, decodes several frames at once).
class FrameDecoder final : public host::Object<FrameDecoder, IGetFrame> {
public:
    FrameDecoder(std::vector<std::unique_ptr<Lane>> decoding, LONG length)
        : lanes(std::move(decoding))
        , length(length)
    {
        for (auto& lane : lanes)
            lane->thread = std::thread([this, &lane = *lane] { work(lane); });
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
    ~FrameDecoder() override
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            quitting = true;
        }
        changed.notify_all();
        for (auto& lane : lanes)
            lane->thread.join();
    }

    void work(Lane& lane);
    // Gives each idle lane one of the frames after `position` that no lane has or works on.
    void askAhead(LONG position);
    bool allIdle() const;

    std::vector<std::unique_ptr<Lane>> lanes;
    LONG length;
    // The bitmap handed out (valid until the next request) and its frame.
    std::vector<unsigned char> handed;
    LONG shown = -1;
    std::mutex lock;
    std::condition_variable changed;
    bool quitting = false;
};

void FrameDecoder::work(Lane& lane)
{
    std::unique_lock<std::mutex> guard(lock);
    for (;;) {
        changed.wait(guard, [&] { return quitting || lane.busy; });
        if (quitting)
            return;
        LONG position = lane.wanted;
        guard.unlock();
        bool decoded = lane.decodeInto(position, lane.bitmap);
        guard.lock();
        lane.holds = decoded ? position : -1;
        lane.busy = false;
        changed.notify_all();
    }
}

bool FrameDecoder::allIdle() const
{
    for (const auto& lane : lanes)
        if (lane->busy)
            return false;
    return true;
}

void FrameDecoder::askAhead(LONG position)
{
    auto useful = [&](const Lane& lane) {
        return lane.wanted > position && lane.wanted <= position + static_cast<LONG>(lanes.size())
            && (lane.busy || lane.holds == lane.wanted);
    };
    for (LONG ahead = position + 1; ahead <= position + static_cast<LONG>(lanes.size()) && ahead < length;
         ++ahead) {
        bool covered = false;
        for (const auto& lane : lanes)
            covered = covered || (lane->wanted == ahead && useful(*lane));
        if (covered)
            continue;
        Lane* idle = nullptr;
        for (auto& lane : lanes)
            if (!idle && !lane->busy && !useful(*lane))
                idle = lane.get();
        if (!idle)
            break;
        idle->wanted = ahead;
        idle->holds = -1;
        idle->busy = true;
    }
    changed.notify_all();
}

LPVOID FrameDecoder::frame(LONG position)
{
    if (position < 0 || position >= length)
        return nullptr;
    if (position == shown)
        return handed.data();
    std::unique_lock<std::mutex> guard(lock);
    Lane* hit = nullptr;
    for (auto& lane : lanes)
        if (lane->wanted == position && (lane->busy || lane->holds == position))
            hit = lane.get();
    bool decoded = false;
    if (hit) {
        changed.wait(guard, [&] { return !hit->busy; });
        decoded = hit->holds == position;
        if (decoded) {
            std::swap(handed, hit->bitmap);
            hit->holds = -1;
        }
    }
    if (!decoded) {
        // Nobody has it: decode it here, once every lane is idle (they share nothing but the lock).
        changed.wait(guard, [&] { return allIdle(); });
        Lane& lane = *lanes.front();
        lane.holds = -1;
        lane.wanted = -1;
        guard.unlock();
        decoded = lane.decodeInto(position, handed);
        guard.lock();
    }
    shown = decoded ? position : -1;
    if (!decoded)
        return nullptr;
    askAhead(position);
    return handed.data();
}

bool Lane::convert(const AVFrame* picture, std::vector<unsigned char>& bitmap)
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
    bool intraOnly
        = decoder->codec_descriptor && (decoder->codec_descriptor->props & AV_CODEC_PROP_INTRA_ONLY);
    std::vector<std::unique_ptr<Lane>> lanes;
    lanes.push_back(std::make_unique<Lane>(std::move(input), std::move(decoder), index, intraOnly));
    lanes.front()->measureReordering();
    // Streams of intra frames decode on several lanes at once, the added ones on one thread each;
    // others on one lane, in order, with FFmpeg's own threads.
    unsigned wantedLanes = intraOnly ? std::clamp(std::thread::hardware_concurrency(), 2u, 3u) : 1u;
    while (lanes.size() < wantedLanes) {
        FormatPtr more;
        CodecPtr moreDecoder;
        if (openInput(path, true, more) != S_OK || !(moreDecoder = openDecoder(more.get(), index, 1)))
            break;
        for (unsigned i = 0; i < more->nb_streams; ++i)
            if (static_cast<int>(i) != index)
                more->streams[i]->discard = AVDISCARD_ALL;
        lanes.push_back(std::make_unique<Lane>(std::move(more), std::move(moreDecoder), index, true));
    }
    return new FrameDecoder(std::move(lanes), length);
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
