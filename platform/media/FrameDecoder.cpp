// The frame decoder (FrameDecoder.h). Frames are found by their index: sequential requests decode
// straight on, others seek to the key frame at or before the index and decode forward to it
// (codecs that reorder frames count them from the start instead). A frame the file does not
// store (a dropped frame) is the one before it. While the caller paints a frame, lanes of their
// own decode the next ones (TORVIK_VIDEO_THREADS of them, the caller's thread counted). The
// picture is converted to the decoder's default bitmap: 16 bits 5-5-5 for 16-bit RGB sources, 24
// bits for everything else, rows bottom-up, padded to 4 bytes. MJPEG frames are decoded by
// libjpeg-turbo straight into that bitmap (JpegPictures.h), any it refuses by FFmpeg; planar 4:2:0
// and 4:2:2 pictures convert through our own row loop (YuvRows.h), everything else through swscale.
#include "media/FrameDecoder.h"

#include "host/Object.h"
#include "media/Input.h"
#include "media/JpegPictures.h"
#include "media/Scaler.h"
#include "media/YuvRows.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <sched.h>
#include <string>
#include <thread>
#include <vector>

namespace platform::media {

namespace {

// Requests this far ahead of the last frame decode on instead of seeking.
constexpr int64_t decodeAheadLimit = 12;

// The threads that decode, the caller's own among them: TORVIK_VIDEO_THREADS (read at each open),
// else as many as the processors this process may run on, up to four.
unsigned decodingThreads()
{
    if (const char* text = std::getenv("TORVIK_VIDEO_THREADS")) {
        int wanted = std::atoi(text);
        if (wanted >= 1)
            return static_cast<unsigned>(std::min(wanted, 16));
    }
    cpu_set_t usable;
    int processors = sched_getaffinity(0, sizeof usable, &usable) == 0 ? CPU_COUNT(&usable) : 1;
    return static_cast<unsigned>(std::clamp(processors, 1, 4));
}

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

// For the planar 8-bit YUV layouts our row loop converts: how far chroma rows are shifted from
// luma rows (1: one chroma row for two, 4:2:0; 0: one for each, 4:2:2); -1 for any other layout.
int planarYuvChromaShift(AVPixelFormat format)
{
    switch (format) {
    case AV_PIX_FMT_YUV420P:
    case AV_PIX_FMT_YUVJ420P:
        return 1;
    case AV_PIX_FMT_YUV422P:
    case AV_PIX_FMT_YUVJ422P:
        return 0;
    default:
        return -1;
    }
}

bool isFullRangeYuv(AVPixelFormat format)
{
    return format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVJ422P;
}

// Converts `picture` into `bitmap` (the decoder's default bitmap), through `scaler` where swscale
// converts; false when it cannot.
bool convert(const AVFrame* picture, std::vector<unsigned char>& bitmap, Scaler& scaler);

}  // namespace

// One decoding lane: its own reading of the file, its own decoder, and the frame it last made
// for the frame decoder to hand out.
class Lane {
public:
    // `jpeg`, when given, decodes each frame first and leaves to FFmpeg those it refuses.
    Lane(FormatPtr input, CodecPtr decoder, int index, bool intraOnly, std::unique_ptr<JpegPictures> jpeg)
        : input(std::move(input))
        , decoder(std::move(decoder))
        , index(index)
        , intraOnly(intraOnly)
        , jpeg(std::move(jpeg))
    {
        if (this->jpeg)
            direct = [pictures = this->jpeg.get()](const AVPacket& packet, AVFrame* picture) {
                return pictures->decode(packet, picture);
            };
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

    // Frame `position` as a picture of its own (sharing the decoder's buffer), for whichever
    // thread converts it; null when there is none.
    FramePtr decodePicture(LONG position)
    {
        FramePtr picture(av_frame_alloc());
        if (!picture || !decodeTo(position) || av_frame_ref(picture.get(), current.get()) < 0)
            return nullptr;
        return picture;
    }

    // Under the frame decoder's lock: the frame the lane decodes now (-1: none). Only a worker
    // lane has a thread.
    LONG working = -1;
    std::thread thread;

private:
    // Makes frame `position` the current picture; false when there is none.
    bool decodeTo(LONG position);
    void seekTo(int64_t position);
    // Decodes forward to `position`; with `skipping`, packets before it are not decoded.
    void decodeForward(LONG position, bool skipping, int64_t& skipped);

    FormatPtr input;
    CodecPtr decoder;
    int index;
    bool intraOnly;
    std::unique_ptr<JpegPictures> jpeg;
    DirectDecode direct;
    FramePtr current{av_frame_alloc()};
    FramePtr next{av_frame_alloc()};
    int64_t currentIndex = -1;
    bool haveNext = false;
    bool draining = false;
    bool reorders = false;
    // Frames given by the decoder since the lane was at the start (counted when it reorders).
    int64_t counted = 0;
    int64_t nextIndex = -1;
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
                skipping ? position : INT64_MIN, &skipped, direct);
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

bool Lane::decodeTo(LONG position)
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
    return currentIndex >= 0 && (haveNext || currentIndex >= position);
}

// The frame decoder: hands out the frame asked for while worker lanes decode the frames after it
// into a small pool of decoded pictures, so sequential playback overlaps decoding with the
// caller's painting. The caller converts a picture of the pool into the bitmap it hands out: the
// bitmap, twice the picture's size, is then made where it is read next, in the caller's cache. A
// picture libjpeg-turbo decoded is a bitmap already and is handed out as it is. For streams of
// intra frames the caller's thread has a lane of its own and decodes too: the frame asked for when nobody has
// it, and a frame ahead while it would otherwise wait, so that every thread the setting grants decodes.
class FrameDecoder final : public host::Object<FrameDecoder, IGetFrame> {
public:
    // `workers` of the lanes run on threads of their own; any other is the caller's.
    FrameDecoder(std::vector<std::unique_ptr<Lane>> decoding, size_t workers, LONG length)
        : lanes(std::move(decoding))
        , callerLane(workers < lanes.size() ? lanes.back().get() : nullptr)
        , ahead(workers ? static_cast<LONG>(2 * lanes.size()) : 0)
        , length(length)
    {
        for (size_t i = 0; i < workers; ++i)
            lanes[i]->thread = std::thread([this, &lane = *lanes[i]] { work(lane); });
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
    // A finished frame of the pool (`picture` null: the lane found none there).
    struct Finished {
        LONG position;
        FramePtr picture;
    };

    ~FrameDecoder() override
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            quitting = true;
        }
        changed.notify_all();
        for (auto& lane : lanes)
            if (lane->thread.joinable())
                lane->thread.join();
    }

    void work(Lane& lane);
    // Under the lock: the first frame after the last request that is neither finished nor being
    // decoded, or -1.
    LONG uncovered() const;
    bool inWindow(LONG position) const { return position > requested && position <= requested + ahead; }
    bool beingDecoded(LONG position) const;
    // Decodes `position` on `lane` outside the lock and files it in the pool while still wanted.
    void decodeToPool(std::unique_lock<std::mutex>& guard, Lane& lane, LONG position);
    // Makes `picture` the bitmap handed out; null when it cannot be converted.
    LPVOID hand(FramePtr picture);

    std::vector<std::unique_ptr<Lane>> lanes;
    Lane* callerLane;
    // Frames decoded ahead of the last request, at most.
    LONG ahead;
    LONG length;
    // The bitmap handed out (valid until the next request): the converted one, or the picture
    // that is one; its frame, and the caller's scaler for the pictures of the pool.
    std::vector<unsigned char> converted;
    FramePtr handedPicture;
    LPVOID handed = nullptr;
    LONG shown = -1;
    Scaler scaler;
    // Under the lock: the last frame asked for (-1: none yet) and the pool.
    LONG requested = -1;
    std::vector<Finished> pool;
    std::mutex lock;
    std::condition_variable changed;
    bool quitting = false;
};

LONG FrameDecoder::uncovered() const
{
    if (requested < 0)
        return -1;
    for (LONG position = requested + 1; position <= requested + ahead && position < length; ++position) {
        bool covered = beingDecoded(position);
        for (const Finished& finished : pool)
            covered = covered || finished.position == position;
        if (!covered)
            return position;
    }
    return -1;
}

bool FrameDecoder::beingDecoded(LONG position) const
{
    for (const auto& lane : lanes)
        if (lane->working == position)
            return true;
    return false;
}

void FrameDecoder::decodeToPool(std::unique_lock<std::mutex>& guard, Lane& lane, LONG position)
{
    lane.working = position;
    guard.unlock();
    FramePtr picture = lane.decodePicture(position);
    guard.lock();
    lane.working = -1;
    if (inWindow(position) || position == requested)
        pool.push_back({position, std::move(picture)});
    changed.notify_all();
}

void FrameDecoder::work(Lane& lane)
{
    std::unique_lock<std::mutex> guard(lock);
    for (;;) {
        LONG next = -1;
        changed.wait(guard, [&] { return quitting || (lane.working < 0 && (next = uncovered()) >= 0); });
        if (quitting)
            return;
        decodeToPool(guard, lane, next);
    }
}

LPVOID FrameDecoder::frame(LONG position)
{
    if (position < 0 || position >= length)
        return nullptr;
    if (position == shown)
        return handed;
    std::unique_lock<std::mutex> guard(lock);
    requested = position;
    // Finished frames the new request leaves behind are dropped.
    for (size_t i = pool.size(); i-- > 0;)
        if (pool[i].position != position && !inWindow(pool[i].position))
            pool.erase(pool.begin() + static_cast<ptrdiff_t>(i));
    changed.notify_all();
    bool decoded = false;
    for (;;) {
        auto found = std::find_if(pool.begin(), pool.end(),
            [&](const Finished& finished) { return finished.position == position; });
        if (found != pool.end()) {
            FramePtr picture = std::move(found->picture);
            pool.erase(found);
            guard.unlock();
            decoded = picture && hand(std::move(picture));
            break;
        }
        if (beingDecoded(position)) {
            LONG next = callerLane ? uncovered() : -1;
            if (next >= 0)
                decodeToPool(guard, *callerLane, next);
            else
                changed.wait(guard);
            continue;
        }
        // Nobody has it: decode it here, on the caller's lane or on the one lane once it is idle.
        Lane& lane = callerLane ? *callerLane : *lanes.front();
        if (lane.working >= 0) {
            changed.wait(guard);
            continue;
        }
        lane.working = position;
        guard.unlock();
        FramePtr picture = lane.decodePicture(position);
        decoded = picture && hand(std::move(picture));
        guard.lock();
        lane.working = -1;
        changed.notify_all();
        break;
    }
    shown = decoded ? position : -1;
    return decoded ? handed : nullptr;
}

LPVOID FrameDecoder::hand(FramePtr picture)
{
    if (const unsigned char* bitmap = jpegBitmap(picture.get())) {
        handedPicture = std::move(picture);
        handed = const_cast<unsigned char*>(bitmap);
    } else {
        handedPicture.reset();
        handed = convert(picture.get(), converted, scaler) ? converted.data() : nullptr;
    }
    return handed;
}

namespace {

bool convert(const AVFrame* picture, std::vector<unsigned char>& bitmap, Scaler& scaler)
{
    auto source = static_cast<AVPixelFormat>(picture->format);
    int width = picture->width;
    int height = picture->height;
    if (width <= 0 || height <= 0)
        return false;
    bool sixteen = isSixteenBitRgb(source);
    AVPixelFormat wanted = sixteen ? AV_PIX_FMT_RGB555LE : AV_PIX_FMT_BGR24;
    int bits = sixteen ? 16 : 24;
    size_t rowBytes = bitmapRowBytes(width, bits);
    size_t size = sizeof(BITMAPINFOHEADER) + rowBytes * height;
    if (bitmap.size() != size) {
        bitmap.assign(size, 0);
        writeBitmapHeader(bitmap.data(), width, height, bits);
    }
    // The bitmap's first row is the picture's bottom row: write upwards from the last row.
    uint8_t* last = bitmap.data() + sizeof(BITMAPINFOHEADER) + rowBytes * (height - 1);
    const int chromaShift = planarYuvChromaShift(source);
    const YuvMatrix matrix = bt601(isFullRangeYuv(source) || picture->color_range == AVCOL_RANGE_JPEG);
    // Pixels `from` to the end of each row from `first` on through a YUV row loop.
    auto convertYuv = [&](YuvRow yuvRow, int from, int first) {
        for (int y = first; y < height; ++y) {
            const int c = y >> chromaShift;
            yuvRow(picture->data[0] + static_cast<ptrdiff_t>(y) * picture->linesize[0] + from,
                picture->data[1] + static_cast<ptrdiff_t>(c) * picture->linesize[1] + from / 2,
                picture->data[2] + static_cast<ptrdiff_t>(c) * picture->linesize[2] + from / 2,
                last - static_cast<ptrdiff_t>(y) * static_cast<ptrdiff_t>(rowBytes) + 3 * from,
                static_cast<size_t>(width - from), matrix);
        }
    };
    if (YuvRow yuvRow = chromaShift >= 0 ? pickYuvRow() : nullptr) {
        // Rows of 4:2:0 go in pairs, one set of chroma terms for both.
        int y = 0;
        if (chromaShift == 1)
            for (YuvRowPair pair = pickYuvRowPair(); y + 1 < height; y += 2) {
                const uint8_t* luma = picture->data[0] + static_cast<ptrdiff_t>(y) * picture->linesize[0];
                uint8_t* out = last - static_cast<ptrdiff_t>(y) * static_cast<ptrdiff_t>(rowBytes);
                pair(luma, luma + picture->linesize[0],
                    picture->data[1] + static_cast<ptrdiff_t>(y / 2) * picture->linesize[1],
                    picture->data[2] + static_cast<ptrdiff_t>(y / 2) * picture->linesize[2], out,
                    out - rowBytes, static_cast<size_t>(width), matrix);
            }
        convertYuv(yuvRow, 0, y);
        return true;
    }
    SwsContext* context = scaler.to(width, height, source, width, height, wanted);
    if (!context)
        return false;
    uint8_t* rows[4] = {last, nullptr, nullptr, nullptr};
    int pitches[4] = {-static_cast<int>(rowBytes), 0, 0, 0};
    if (sws_scale(context, picture->data, picture->linesize, 0, height, rows, pitches) != height)
        return false;
    // swscale converts these layouts in groups of 8 pixels and leaves the last ones of a row
    // unwritten when the bitmap's row has no room for a whole group past its end.
    if (chromaShift >= 0 && width % 8 != 0)
        convertYuv(yuvRowScalar, width & ~7, 0);
    return true;
}

}  // namespace

PGETFRAME openFrameDecoder(const char* path, int index, LONG length)
{
    FormatPtr input;
    if (openInput(path, true, input) != S_OK || index >= static_cast<int>(input->nb_streams))
        return nullptr;
    readOnlyStream(input.get(), index);
    unsigned threads = decodingThreads();
    const AVCodecDescriptor* codec = avcodec_descriptor_get(input->streams[index]->codecpar->codec_id);
    bool intraOnly = codec && (codec->props & AV_CODEC_PROP_INTRA_ONLY);
    // Intra frames: one lane per thread, each decoding frames of its own on one thread. Others:
    // one lane decoding in order with FFmpeg's own threads, on a worker when there are several.
    CodecPtr decoder = openDecoder(input.get(), index, intraOnly ? 1 : static_cast<int>(threads));
    if (!decoder)
        return nullptr;
    const AVCodecParameters* parameters = input->streams[index]->codecpar;
    // libjpeg-turbo takes JPEG's full range; FFmpeg knows, from the first frame, the streams of
    // the limited range some encoders write and converts those itself.
    const bool jpeg = parameters->codec_id == AV_CODEC_ID_MJPEG && parameters->color_range != AVCOL_RANGE_MPEG
        && usingTurboJpeg();
    const int width = parameters->width, height = parameters->height;
    auto jpegPictures = [&] { return jpeg ? JpegPictures::open(width, height) : nullptr; };
    std::vector<std::unique_ptr<Lane>> lanes;
    lanes.push_back(
        std::make_unique<Lane>(std::move(input), std::move(decoder), index, intraOnly, jpegPictures()));
    // Intra frames never reorder; a stream of them is known by its times from the first frame.
    if (!intraOnly)
        lanes.front()->measureReordering();
    unsigned wantedLanes = intraOnly ? threads : 1u;
    while (lanes.size() < wantedLanes) {
        FormatPtr more;
        CodecPtr moreDecoder;
        if (openInput(path, true, more) != S_OK || !(moreDecoder = openDecoder(more.get(), index, 1)))
            break;
        readOnlyStream(more.get(), index);
        lanes.push_back(
            std::make_unique<Lane>(std::move(more), std::move(moreDecoder), index, true, jpegPictures()));
    }
    // With one thread everything runs on the caller's; with intra frames the caller keeps a lane.
    size_t workers = threads == 1 ? 0 : intraOnly ? lanes.size() - 1 : 1;
    return new FrameDecoder(std::move(lanes), workers, length);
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
