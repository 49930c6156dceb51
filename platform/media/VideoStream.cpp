// The video media stream: the file's best video stream decoded frame by frame into DirectDraw
// surfaces of the stream's DirectDraw object. A sample's update waits until its frame is due on
// the multimedia stream's clock and skips frames whose time has wholly passed, so a caller that
// falls behind catches up; the picture is scaled into the sample's rectangle in the surface's own
// 16-bit layout.
#include "host/Fault.h"
#include "media/MediaStreams.h"
#include "media/Scaler.h"

#include "platform/host.h"

#include <algorithm>
#include <cmath>

namespace platform::media {

namespace {

// The FFmpeg layout of a 16-bit RGB surface, or none.
AVPixelFormat surfaceLayout(const DDPIXELFORMAT& format)
{
    if (!(format.dwFlags & DDPF_RGB) || format.dwRGBBitCount != 16)
        return AV_PIX_FMT_NONE;
    // All three layouts are 16 bits wide, so the masks alone tell them apart: green 0x07E0 has six
    // bits (565), 0x03E0 five (555) and 0x00F0 four (444).
    if (format.dwRBitMask == 0xF800 && format.dwGBitMask == 0x07E0 && format.dwBBitMask == 0x001F)
        return AV_PIX_FMT_RGB565LE;
    if (format.dwRBitMask == 0x7C00 && format.dwGBitMask == 0x03E0 && format.dwBBitMask == 0x001F)
        return AV_PIX_FMT_RGB555LE;
    if (format.dwRBitMask == 0x0F00 && format.dwGBitMask == 0x00F0 && format.dwBBitMask == 0x000F)
        return AV_PIX_FMT_RGB444LE;
    return AV_PIX_FMT_NONE;
}

// Holds the demuxer, decoder and timing state for one file's pictures. bind fills them,
// CreateSample checks a target surface, and each sample's Update then calls nextDue for a frame
// and paint to draw it. All samples of a stream draw on the same decoder, so a frame taken by one
// is gone for the others. Nothing here locks, so calls that decode or paint must not overlap.
class VideoMediaStream final : public host::Object<VideoMediaStream, IDirectDrawMediaStream>,
                               public FileBinding {
public:
    VideoMediaStream(std::shared_ptr<StreamClock> clock, IUnknown* directDraw)
        : clock(std::move(clock))
        , directDraw(directDraw)
    {
        if (directDraw)
            directDraw->AddRef();
    }

    static constexpr const char* interfaceName = "IDirectDrawMediaStream";
    static std::span<const Interface> interfaces()
    {
        static const Interface table[] = {
            answer<IDirectDrawMediaStream>(IID_IDirectDrawMediaStream),
            answer<IMediaStream>(IID_IMediaStream),
        };
        return table;
    }
    HRESULT GetInformation(MSPID* purposeId, STREAM_TYPE* type) override
    {
        if (purposeId)
            *purposeId = MSPID_PrimaryVideo;
        if (type)
            *type = STREAMTYPE_READ;
        return S_OK;
    }
    HRESULT GetFormat(
        DDSURFACEDESC* current, IDirectDrawPalette** palette, DDSURFACEDESC* desired, DWORD* flags) override
    {
        if (palette)
            *palette = nullptr;
        if (flags)
            *flags = 0;
        // Until bind succeeds there is no decoder and so no size to report; the palette and flags
        // have been cleared by then all the same.
        if (!decoder)
            return MS_E_NOSTREAM;
        for (DDSURFACEDESC* desc : {current, desired}) {
            if (!desc)
                continue;
            if (!validDescSize(desc->dwSize))
                return E_INVALIDARG;
            // Clearing the structure would lose the caller's size, so it is kept aside and put
            // back.
            DWORD size = desc->dwSize;
            *desc = {};
            desc->dwSize = size;
            // Just the dimensions are marked valid; the pixel format is the surface's affair,
            // checked in CreateSample.
            desc->dwFlags = DDSD_WIDTH | DDSD_HEIGHT;
            desc->dwWidth = static_cast<DWORD>(decoder->width);
            desc->dwHeight = static_cast<DWORD>(decoder->height);
        }
        return S_OK;
    }
    HRESULT CreateSample(
        IUnknown* surface, const RECT* rect, DWORD flags, IDirectDrawStreamSample** sample) override;
    HRESULT bind(const std::string& path) override;

    bool running() const { return clock->running; }
    // The frame due next on the clock into `picture`, after waiting for its time; false at the end.
    bool nextDue(AVFrame* picture);
    HRESULT paint(IDirectDrawSurface4* surface, const RECT& rect, const AVFrame* picture);

private:
    ~VideoMediaStream() override
    {
        if (directDraw)
            directDraw->Release();
    }

    // Gives a frame without a time of its own the time one frame after the last one.
    void stampTime(AVFrame* picture)
    {
        // The frame length is converted to time base units: 40 ms is 40 units at 1/1000 and 1 at
        // 1/25. At 1/10 it rounds to 0, and the minimum of 1 keeps time moving forward.
        if (picture->best_effort_timestamp == AV_NOPTS_VALUE && lastTimestamp != AV_NOPTS_VALUE)
            picture->best_effort_timestamp = lastTimestamp
                + std::max<int64_t>(1, std::llround(frameMilliseconds / 1000.0 / av_q2d(timeBase)));
        // No earlier time exists to count from, so the stream starts at 0.
        if (picture->best_effort_timestamp == AV_NOPTS_VALUE)
            picture->best_effort_timestamp = 0;
        lastTimestamp = picture->best_effort_timestamp;
    }

    // A frame's time in milliseconds from the stream's start.
    double millisecondsOf(const AVFrame* picture) const
    {
        // With a time base of 1/25, a frame 5 units after the first is due at 5 × 0.04 × 1000 =
        // 200 ms.
        return (picture->best_effort_timestamp - firstTimestamp) * av_q2d(timeBase) * 1000.0;
    }

    std::shared_ptr<StreamClock> clock;
    IUnknown* directDraw;
    FormatPtr input;
    CodecPtr decoder;
    int index = -1;
    bool draining = false;
    AVRational timeBase{1, 1};
    // Taken from the first frame delivered, so a file whose timestamps start above zero still
    // begins at once.
    int64_t firstTimestamp = AV_NOPTS_VALUE;
    int64_t lastTimestamp = AV_NOPTS_VALUE;
    double frameMilliseconds = 0;
    // Receives each newly decoded frame, so the one already chosen survives when decoding finds no
    // successor.
    FramePtr ahead{av_frame_alloc()};
    Scaler scaler;
};

// Ties one rectangle of one surface to the video stream. It keeps the stream alive by a reference
// and takes over the surface reference that CreateSample obtained, which is why the constructor
// adds none for the surface. The picture frame is reused from one Update to the next.
class VideoStreamSample final : public host::Object<VideoStreamSample, IDirectDrawStreamSample> {
public:
    VideoStreamSample(VideoMediaStream* stream, IDirectDrawSurface4* surface, const RECT& rect)
        : stream(stream)
        , surface(surface)
        , rect(rect)
    {
        static_cast<IDirectDrawMediaStream*>(stream)->AddRef();
    }
    static constexpr const char* interfaceName = "IDirectDrawStreamSample";
    static std::span<const Interface> interfaces()
    {
        static const Interface table[] = {
            answer<IDirectDrawStreamSample>(IID_IDirectDrawStreamSample),
            answer<IStreamSample>(IID_IStreamSample),
        };
        return table;
    }
    // The work is done on the calling thread, which sleeps in nextDue until the frame is due. With
    // an event, MS_S_PENDING is returned although the picture is already painted and the event
    // already set.
    HRESULT Update(DWORD, HANDLE event, PAPCFUNC, uintptr_t) override
    {
        if (HRESULT injected = fault::take("IDirectDrawStreamSample::Update"))
            return injected;
        if (!stream->running())
            return MS_E_NOTRUNNING;
        // At the end nothing is painted, so the surface keeps what it last showed.
        if (!stream->nextDue(picture.get()))
            return MS_S_ENDOFSTREAM;
        HRESULT result = stream->paint(surface, rect, picture.get());
        // Gives the frame's buffers back now and leaves the frame empty, as the move in the next
        // nextDue requires.
        av_frame_unref(picture.get());
        if (result != S_OK || !event)
            return result;
        SetEvent(event);
        return MS_S_PENDING;
    }

private:
    ~VideoStreamSample() override
    {
        surface->Release();
        static_cast<IDirectDrawMediaStream*>(stream)->Release();
    }

    VideoMediaStream* stream;
    IDirectDrawSurface4* surface;
    RECT rect;
    FramePtr picture{av_frame_alloc()};
};

HRESULT VideoMediaStream::CreateSample(
    IUnknown* surface, const RECT* rect, DWORD, IDirectDrawStreamSample** sample)
{
    if (!sample)
        return E_POINTER;
    *sample = nullptr;
    if (!decoder)
        return MS_E_NOSTREAM;
    if (!surface)
        return E_POINTER;
    IDirectDrawSurface4* target = nullptr;
    // This reference passes to the sample on success and is released below when the surface or
    // rectangle is refused.
    if (HRESULT result = surface->QueryInterface(IID_IDirectDrawSurface4, reinterpret_cast<void**>(&target)))
        return result;
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    HRESULT described = target->GetSurfaceDesc(&desc);
    // The default is the video's full size, not the surface's: a 640 × 480 video on a 320 × 240
    // surface needs an explicit rectangle or is refused.
    RECT area = rect ? *rect : RECT{0, 0, decoder->width, decoder->height};
    // paint computes addresses from the rectangle without clipping, so one that reaches outside
    // the surface would write past its memory.
    if (described != S_OK || surfaceLayout(desc.ddpfPixelFormat) == AV_PIX_FMT_NONE || area.left < 0
        || area.top < 0 || area.right <= area.left || area.bottom <= area.top
        || area.right > static_cast<LONG>(desc.dwWidth) || area.bottom > static_cast<LONG>(desc.dwHeight)) {
        target->Release();
        return E_INVALIDARG;
    }
    *sample = new VideoStreamSample(this, target, area);
    return S_OK;
}

HRESULT VideoMediaStream::bind(const std::string& path)
{
    if (HRESULT result = openInput(path.c_str(), false, input))
        return result == AVIERR_FILEOPEN ? VFW_E_NOT_FOUND : VFW_E_INVALID_FILE_FORMAT;
    index = av_find_best_stream(input.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    // Dropping the decoder on failure makes GetFormat and CreateSample answer MS_E_NOSTREAM.
    if (index < 0 || !(decoder = openDecoder(input.get(), index)) || decoder->width <= 0
        || decoder->height <= 0) {
        decoder.reset();
        return VFW_E_INVALID_FILE_FORMAT;
    }
    readOnlyStream(input.get(), index);
    const AVStream* stream = input->streams[index];
    timeBase = stream->time_base;
    AVRational rate = av_guess_frame_rate(input.get(), const_cast<AVStream*>(stream), nullptr);
    // A rate of 25/1 gives 40 ms and 30000/1001 about 33.37; an unknown rate is treated as 25
    // frames a second.
    frameMilliseconds = rate.num > 0 && rate.den > 0 ? 1000.0 / av_q2d(rate) : 40.0;
    return S_OK;
}

// Works in three steps: decode one frame, replace it while its display time is already over, then
// sleep until the remaining one is due. Only a failure of the first decode reports the end;
// running out while catching up still delivers the frame in hand.
bool VideoMediaStream::nextDue(AVFrame* picture)
{
    if (!decodeNext(input.get(), decoder.get(), index, draining, ahead.get()))
        return false;
    av_frame_move_ref(picture, ahead.get());
    stampTime(picture);
    if (firstTimestamp == AV_NOPTS_VALUE)
        firstTimestamp = picture->best_effort_timestamp;
    // Frames whose whole time has passed give way to the next one (the last frame always shows).
    for (;;) {
        // Unsigned subtraction survives the wrap of the tick counter: from 0xFFFFFFF0 to 0x10 is
        // 32 ms.
        double elapsed = static_cast<DWORD>(GetTickCount() - clock->startTick);
        // A frame due at 200 ms and lasting 40 is kept at 239 ms and dropped at 240.
        if (elapsed < millisecondsOf(picture) + frameMilliseconds)
            break;
        if (!decodeNext(input.get(), decoder.get(), index, draining, ahead.get()))
            break;
        // av_frame_move_ref does not free what its target holds, so the late frame is released
        // first.
        av_frame_unref(picture);
        av_frame_move_ref(picture, ahead.get());
        stampTime(picture);
    }
    for (;;) {
        double elapsed = static_cast<DWORD>(GetTickCount() - clock->startTick);
        double wait = millisecondsOf(picture) - elapsed;
        if (wait <= 0)
            break;
        // Rounding up turns a remainder of 0.7 ms into a sleep of 1 rather than a spin on
        // Sleep(0); the loop then measures again, because a sleep may end before the tick counter
        // has caught up.
        Sleep(static_cast<DWORD>(std::ceil(wait)));
    }
    return true;
}

HRESULT VideoMediaStream::paint(IDirectDrawSurface4* surface, const RECT& rect, const AVFrame* picture)
{
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    // The address and pitch used below are valid only while the surface is locked.
    if (HRESULT result = surface->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr))
        return result;
    AVPixelFormat layout = surfaceLayout(desc.ddpfPixelFormat);
    int width = rect.right - rect.left;
    int height = rect.bottom - rect.top;
    // The scaler returns its kept context while sizes and formats stay the same, and builds
    // another if the picture size changes midway.
    SwsContext* context = scaler.to(
        picture->width, picture->height, static_cast<AVPixelFormat>(picture->format), width, height, layout);
    HRESULT result = S_OK;
    if (context) {
        // Pixels take 2 bytes: with a pitch of 640, left 10 and top 2, the first one lies 2 × 640
        // + 10 × 2 = 1300 bytes in.
        uint8_t* rows[4] = {static_cast<uint8_t*>(desc.lpSurface) + rect.top * desc.lPitch + rect.left * 2,
            nullptr, nullptr, nullptr};
        int pitches[4] = {desc.lPitch, 0, 0, 0};
        sws_scale(context, picture->data, picture->linesize, 0, picture->height, rows, pitches);
    } else {
        result = E_FAIL;
    }
    // A failed conversion comes through here too, so the surface is not left locked.
    surface->Unlock(nullptr);
    return result;
}

}  // namespace

IMediaStream* newVideoMediaStream(
    std::shared_ptr<StreamClock> clock, IUnknown* directDraw, FileBinding** binding)
{
    // The query just tests that the object is a DirectDraw one, so its reference is dropped at
    // once; the stream holds its own on the pointer as passed. A null object is accepted.
    IDirectDraw* checked = nullptr;
    if (directDraw && directDraw->QueryInterface(IID_IDirectDraw, reinterpret_cast<void**>(&checked)) != S_OK)
        return nullptr;
    if (checked)
        checked->Release();
    // The binding and the returned pointer are two views of this object and share its single
    // reference, so the binding is good for as long as the caller keeps the stream.
    auto stream = new VideoMediaStream(std::move(clock), directDraw);
    *binding = stream;
    return static_cast<IDirectDrawMediaStream*>(stream);
}

}  // namespace platform::media
