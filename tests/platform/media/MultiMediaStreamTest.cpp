// The multimedia streams: audio files of other codecs decoded to PCM as ffmpeg decodes them,
// video decoded into DirectDraw surfaces of each 16-bit layout on the stream's clock, and the
// protocol's refusals (not initialised, not running, no such stream, the end).
#include "DirectDrawFixture.h"
#include "MediaFiles.h"
#include "platform/host.h"
#include "platform/media.h"

#include <gtest/gtest.h>

using namespace mediatest;

namespace {

// Null entries are skipped, so a list may hold interfaces that were not obtained. Callers holding
// several interface types must name IUnknown as T, since no single T can be deduced from a mixed
// list. Objects are released in list order, so callers put samples and data before the streams
// they came from.
template <typename T> void releaseAll(std::initializer_list<T*> objects)
{
    for (T* object : objects)
        if (object)
            object->Release();
}

// Runs the protocol in its required order: create, initialise for reading, add one media stream of
// the given purpose, then open the file. The caller owns the reference returned, which is null
// only if creation fails. A refused file still gives a stream object, to be released like the
// others. Passing `opened` hands the result of OpenFile to the caller unchecked, for tests that
// expect a refusal.
IAMMultiMediaStream* openStream(const std::string& path, const MSPID& purpose, IUnknown* streamObject,
    DWORD flags, HRESULT* opened = nullptr)
{
    IAMMultiMediaStream* stream = nullptr;
    EXPECT_EQ(CoCreateInstance(CLSID_AMMultiMediaStream, nullptr, CLSCTX_INPROC_SERVER,
                  IID_IAMMultiMediaStream, reinterpret_cast<void**>(&stream)),
        S_OK);
    if (!stream)
        return nullptr;
    EXPECT_EQ(stream->Initialize(STREAMTYPE_READ, 0, nullptr), S_OK);
    EXPECT_EQ(stream->AddMediaStream(streamObject, &purpose, 0, nullptr), S_OK);
    // The length of -1 makes the conversion include the terminator, so a path must fit 260 wide
    // characters with it. The call returns 0 when it does not fit, which the check below reports.
    WCHAR wide[260];
    EXPECT_GT(MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, 260), 0);
    HRESULT result = stream->OpenFile(wide, flags);
    if (opened)
        *opened = result;
    else
        EXPECT_EQ(result, S_OK) << path;
    return stream;
}

// Every byte of sound the stream gives, read through one sample in pieces of `piece` bytes.
std::vector<int16_t> decodeAll(IAMMultiMediaStream* stream, WAVEFORMATEX& format, DWORD piece)
{
    IMediaStream* media = nullptr;
    IAudioMediaStream* audio = nullptr;
    IAudioData* data = nullptr;
    IAudioStreamSample* sample = nullptr;
    std::vector<int16_t> out;
    EXPECT_EQ(stream->GetMediaStream(MSPID_PrimaryAudio, &media), S_OK);
    EXPECT_EQ(media->QueryInterface(IID_IAudioMediaStream, reinterpret_cast<void**>(&audio)), S_OK);
    EXPECT_EQ(audio->GetFormat(&format), S_OK);
    EXPECT_EQ(CoCreateInstance(CLSID_AMAudioData, nullptr, CLSCTX_INPROC_SERVER, IID_IAudioData,
                  reinterpret_cast<void**>(&data)),
        S_OK);
    // The data block takes the stream's own format before the sample is made, as CreateSample
    // refuses a block of another format.
    data->SetFormat(&format);
    EXPECT_EQ(audio->CreateSample(data, 0, &sample), S_OK);
    // An auto-reset event, unsignalled at first: each successful wait clears it, so a later round
    // cannot pass on the signal of an earlier one.
    HANDLE done = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    std::vector<BYTE> buffer(piece);
    for (;;) {
        // The same memory takes every piece, so the samples are copied to `out` before the next
        // round overwrites them.
        data->SetBuffer(piece, buffer.data(), 0);
        // Given an event, Update answers MS_S_PENDING even though the work is finished on return;
        // the wait of zero milliseconds below proves that. Without an event the answer is S_OK, as
        // the protocol test checks.
        HRESULT result = sample->Update(0, done, nullptr, 0);
        if (result == MS_S_ENDOFSTREAM)
            break;
        EXPECT_EQ(result, MS_S_PENDING);
        EXPECT_EQ(WaitForSingleObject(done, 0), WAIT_OBJECT_0) << "the event tells the update is done";
        DWORD actual = 0;
        data->GetInfo(nullptr, nullptr, &actual);
        // A piece must hold whole sample frames, or the channels would change places in the next
        // one.
        EXPECT_EQ(actual % format.nBlockAlign, 0u);
        auto samples = reinterpret_cast<const int16_t*>(buffer.data());
        // `actual` counts bytes, of which each 16-bit sample takes two. The last piece may be
        // shorter than the buffer, so only this much of it is taken.
        out.insert(out.end(), samples, samples + actual / 2);
    }
    CloseHandle(done);
    releaseAll<IUnknown>({sample, data, audio, media});
    return out;
}

// The multimedia streams are objects of the platform's runtime: each test's thread initialises it.
class AudioStreamTest : public ::testing::Test {
protected:
    void SetUp() override { CoInitializeEx(nullptr, COINIT_MULTITHREADED); }
    void TearDown() override { CoUninitialize(); }
};

TEST_F(AudioStreamTest, AudioFilesDecodeAsFfmpegDecodesThem)
{
    struct Case {
        const char* name;
        // Encoder options for ffmpeg; the container follows from the extension of `name`.
        const char* encode;
        int rate;
        int channels;
    };
    // Each case has its own codec, rate and channel count, and the format read back must keep that
    // rate and count. The 8-bit WAV must come out as 16-bit samples like the rest.
    for (const Case& c :
        {Case{"tone.mp3", "-c:a libmp3lame -b:a 96k", 44100, 2}, Case{"tone.ogg", "-c:a libvorbis", 22050, 1},
            Case{"tone.flac", "-c:a flac", 32000, 2}, Case{"tone.wav", "-c:a pcm_u8", 11025, 1}}) {
        std::string source = "-f lavfi -i 'sine=frequency=523:sample_rate=" + std::to_string(c.rate)
            + ":duration=1.5' -ac " + std::to_string(c.channels) + " ";
        ASSERT_EQ(ffmpeg(source + c.encode + " " + c.name), 0) << c.name;
        IAMMultiMediaStream* stream = openStream(c.name, MSPID_PrimaryAudio, nullptr, AMMSF_RUN);
        ASSERT_NE(stream, nullptr);
        WAVEFORMATEX format{};
        // Pieces of 17640 bytes are 4410 frames of 16-bit stereo or 8820 of mono, a whole number
        // of blocks in both.
        std::vector<int16_t> ours = decodeAll(stream, format, 4410 * 4);
        stream->Release();
        EXPECT_EQ(format.wFormatTag, WAVE_FORMAT_PCM);
        EXPECT_EQ(format.nSamplesPerSec, static_cast<DWORD>(c.rate)) << c.name;
        EXPECT_EQ(format.nChannels, c.channels) << c.name;
        EXPECT_EQ(format.wBitsPerSample, 16);
        std::vector<int16_t> peer = peerSound(c.name, c.channels);
        // Equal lengths are required first, because the loop below indexes both vectors by the
        // size of ours.
        ASSERT_EQ(ours.size(), peer.size()) << c.name;
        int worst = 0;
        for (size_t i = 0; i < ours.size(); ++i)
            worst = std::max(worst, std::abs(ours[i] - peer[i]));
        EXPECT_LE(worst, 1) << c.name;
    }
}

TEST_F(AudioStreamTest, NamesOutsideAsciiOpen)
{
    // UTF-8 bytes for one character of two bytes and one of four, which needs a surrogate pair in
    // UTF-16. The same bytes name the file for ffmpeg and pass through the CP_ACP conversion in
    // openStream, so both must lead to one file.
    std::string name = "t\xC3\xB6n-\xF0\x9F\x8E\xB5.ogg";
    ASSERT_EQ(ffmpeg("-f lavfi -i 'sine=duration=0.3' -c:a libvorbis " + quote(name)), 0);
    IAMMultiMediaStream* stream = openStream(name, MSPID_PrimaryAudio, nullptr, AMMSF_RUN);
    ASSERT_NE(stream, nullptr);
    WAVEFORMATEX format{};
    EXPECT_FALSE(decodeAll(stream, format, 4096).empty());
    stream->Release();
}

TEST_F(AudioStreamTest, SoundOfMoreChannelsBecomesStereo)
{
    ASSERT_EQ(
        ffmpeg(
            "-f lavfi -i 'sine=frequency=300:sample_rate=48000:duration=0.5' -ac 6 -c:a pcm_s16le six.wav"),
        0);
    IAMMultiMediaStream* stream = openStream("six.wav", MSPID_PrimaryAudio, nullptr, AMMSF_RUN);
    ASSERT_NE(stream, nullptr);
    WAVEFORMATEX format{};
    std::vector<int16_t> ours = decodeAll(stream, format, 4096);
    stream->Release();
    EXPECT_EQ(format.nChannels, 2);
    // Half a second at 48000 Hz is 24000 frames, and two channels make 48000 samples: the six
    // channels are mixed down without changing the rate or the length.
    EXPECT_EQ(ours.size(), 2u * 24000);
}

TEST_F(AudioStreamTest, TheProtocolRefusesWhatComesOutOfOrder)
{
    IAMMultiMediaStream* stream = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_AMMultiMediaStream, nullptr, CLSCTX_INPROC_SERVER,
                  IID_IAMMultiMediaStream, reinterpret_cast<void**>(&stream)),
        S_OK);
    // Nothing can be added before Initialize has succeeded.
    EXPECT_EQ(stream->AddMediaStream(nullptr, &MSPID_PrimaryAudio, 0, nullptr), MS_E_NOTINIT);
    // The refused write mode must leave the object usable, since the next line initialises the
    // same object for reading.
    EXPECT_EQ(stream->Initialize(STREAMTYPE_WRITE, 0, nullptr), E_NOTIMPL);
    ASSERT_EQ(stream->Initialize(STREAMTYPE_READ, AMMSF_NOGRAPHTHREAD, nullptr), S_OK);
    ASSERT_EQ(stream->AddMediaStream(nullptr, &MSPID_PrimaryAudio, 0, nullptr), S_OK);
    // A purpose can be added only once to a stream.
    EXPECT_EQ(stream->AddMediaStream(nullptr, &MSPID_PrimaryAudio, 0, nullptr), MS_E_PURPOSEID);
    IMediaStream* none = nullptr;
    // Only the audio purpose was added, so asking for video finds nothing.
    EXPECT_EQ(stream->GetMediaStream(MSPID_PrimaryVideo, &none), MS_E_NOSTREAM);
    WCHAR missing[32];
    MultiByteToWideChar(CP_ACP, 0, "no-such-file.mp3", -1, missing, 32);
    EXPECT_EQ(stream->OpenFile(missing, 0), VFW_E_NOT_FOUND);
    stream->Release();

    ASSERT_EQ(ffmpeg("-f lavfi -i testsrc=size=32x32:rate=10 -frames:v 3 -c:v mjpeg silent.avi"), 0);
    HRESULT opened = S_OK;
    stream = openStream("silent.avi", MSPID_PrimaryAudio, nullptr, AMMSF_RUN, &opened);
    EXPECT_EQ(opened, VFW_E_INVALID_FILE_FORMAT) << "a file without sound";
    stream->Release();
    testsupport::writeText("words.mp3", "not a sound file at all, only some words to read");
    stream = openStream("words.mp3", MSPID_PrimaryAudio, nullptr, AMMSF_RUN, &opened);
    EXPECT_EQ(opened, VFW_E_INVALID_FILE_FORMAT);
    stream->Release();

    ASSERT_EQ(ffmpeg("-f lavfi -i 'sine=duration=0.2' beep.ogg"), 0);
    // Opened without AMMSF_RUN, so the stream stays stopped until SetState below; the
    // MS_E_NOTRUNNING check depends on this.
    stream = openStream("beep.ogg", MSPID_PrimaryAudio, nullptr, 0);
    IMediaStream* media = nullptr;
    IAudioMediaStream* audio = nullptr;
    IAudioData* data = nullptr;
    IAudioStreamSample* sample = nullptr;
    stream->GetMediaStream(MSPID_PrimaryAudio, &media);
    media->QueryInterface(IID_IAudioMediaStream, reinterpret_cast<void**>(&audio));
    WAVEFORMATEX format{};
    audio->GetFormat(&format);
    CoCreateInstance(
        CLSID_AMAudioData, nullptr, CLSCTX_INPROC_SERVER, IID_IAudioData, reinterpret_cast<void**>(&data));
    WAVEFORMATEX other = format;
    // Half the rate with every other field unchanged is enough to make the formats differ.
    other.nSamplesPerSec /= 2;
    data->SetFormat(&other);
    EXPECT_EQ(audio->CreateSample(data, 0, &sample), E_INVALIDARG) << "a block of another format";
    data->SetFormat(&format);
    ASSERT_EQ(audio->CreateSample(data, 0, &sample), S_OK);
    BYTE buffer[64];
    data->SetBuffer(sizeof buffer, buffer, 0);
    EXPECT_EQ(sample->Update(0, nullptr, nullptr, 0), MS_E_NOTRUNNING);
    stream->SetState(STREAMSTATE_RUN);
    // The sample and buffer refused a moment ago work as soon as the stream runs, so the refusal
    // left them intact.
    EXPECT_EQ(sample->Update(0, nullptr, nullptr, 0), S_OK);
    releaseAll<IUnknown>({sample, data, audio, media, stream});
}

// The largest difference of one channel between two pixels of a layout (by its red mask); the
// 4-4-4 layout is reached by rounding, which may land one step from plain truncation.
int channelDistance(uint16_t a, uint16_t b, DWORD redMask)
{
    int worst = 0;
    // Shifts are in the order red, green, blue, each bringing its channel down to bit 0.
    const int shifts444[] = {8, 4, 0};
    const int shifts565[] = {11, 5, 0};
    const int shifts555[] = {10, 5, 0};
    // Any red mask other than those of 4-4-4 and 5-6-5 is taken as 5-5-5.
    const int* shifts = redMask == 0x0F00 ? shifts444 : redMask == 0xF800 ? shifts565 : shifts555;
    for (int i = 0; i < 3; ++i) {
        // Green of 5-6-5 is the one channel of six bits. For example, 0x07E0 and 0x07C0 in that
        // layout have greens of 63 and 62, a distance of 1.
        int mask = redMask == 0x0F00 ? 0xF : (redMask == 0xF800 && i == 1) ? 0x3F : 0x1F;
        worst = std::max(worst, std::abs((a >> shifts[i] & mask) - (b >> shifts[i] & mask)));
    }
    return worst;
}

class VideoStreamTest : public DirectDrawFixture {
protected:
    void SetUp() override
    {
        DirectDrawFixture::SetUp();
        // The video tests read and move time through platform::testing's now and advance, so they
        // do not depend on real waiting.
        platform::testing::setRealTimeSleep(false);
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    }
    void TearDown() override
    {
        CoUninitialize();
        DirectDrawFixture::TearDown();
    }

    // The multimedia stream on `path` with a video stream of our DirectDraw object.
    IAMMultiMediaStream* openVideo(const std::string& path, IDirectDrawMediaStream** video)
    {
        IDirectDraw* first = nullptr;
        EXPECT_EQ(dd->QueryInterface(IID_IDirectDraw, reinterpret_cast<void**>(&first)), S_OK);
        // Flags of 0 leave the stream stopped, so each test chooses when its clock starts with
        // SetState. The caller must release both the stream returned and `*video`; the other
        // references taken here are released here.
        IAMMultiMediaStream* stream = openStream(path, MSPID_PrimaryVideo, first, 0);
        first->Release();
        IMediaStream* media = nullptr;
        EXPECT_EQ(stream->GetMediaStream(MSPID_PrimaryVideo, &media), S_OK);
        EXPECT_EQ(media->QueryInterface(IID_IDirectDrawMediaStream, reinterpret_cast<void**>(video)), S_OK);
        media->Release();
        return stream;
    }

    // The caller owns the sample returned. A null `rect` sets no rectangle, and the tests that
    // pass it use surfaces of the picture's own size.
    IDirectDrawStreamSample* sampleOn(
        IDirectDrawMediaStream* video, IDirectDrawSurface4* surface, const RECT* rect)
    {
        IDirectDrawSurface* first = nullptr;
        EXPECT_EQ(surface->QueryInterface(IID_IDirectDrawSurface, reinterpret_cast<void**>(&first)), S_OK);
        IDirectDrawStreamSample* sample = nullptr;
        EXPECT_EQ(video->CreateSample(first, rect, 0, &sample), S_OK);
        first->Release();
        return sample;
    }

    // Rows are found by lPitch, which counts bytes and may exceed the width of the pixels, and are
    // packed without gaps. Pixel (7, 4) of a 40-pixel-wide surface is thus at 4 * 40 + 7 = 167.
    std::vector<uint16_t> pixelsOf(IDirectDrawSurface4* surface, int width, int height)
    {
        DDSURFACEDESC2 desc{};
        desc.dwSize = sizeof desc;
        EXPECT_EQ(surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
        std::vector<uint16_t> out;
        for (int y = 0; y < height; ++y) {
            auto row = reinterpret_cast<const uint16_t*>(
                static_cast<const uint8_t*>(desc.lpSurface) + y * desc.lPitch);
            out.insert(out.end(), row, row + width);
        }
        surface->Unlock(nullptr);
        return out;
    }
};

TEST_F(VideoStreamTest, FramesComeInOrderOnTheStreamsClockInEachLayout)
{
    std::string path = makeAvi("clip.avi", 24, 16, 12, 10, "rawvideo", true);
    ASSERT_FALSE(path.empty());
    struct Layout {
        DWORD r, g, b;
        // Turns the expected 5-5-5 pixel into this layout.
        uint16_t (*pack)(uint16_t);
    };
    const Layout layouts[] = {
        {0xF800, 0x07E0, 0x001F,
            [](uint16_t p) {
                // Red and green move up one bit, blue stays, and green's top bit is copied into
                // its new lowest bit. Full green 0x03E0 becomes 0x07E0, 63 of 63, where the shift
                // alone would give 0x07C0.
                return static_cast<uint16_t>(((p & 0x7FE0) << 1) | (p & 0x1F) | ((p >> 4) & 0x20));
            }},
        {0x7C00, 0x03E0, 0x001F, [](uint16_t p) { return p; }},
        {0x0F00, 0x00F0, 0x000F,
            [](uint16_t p) {
                // Drops the lowest bit of each channel and closes the gaps: 0x7FFF becomes 0x0FFF.
                return static_cast<uint16_t>((p >> 3 & 0xF00) | (p >> 2 & 0xF0) | (p >> 1 & 0xF));
            }},
    };
    for (const Layout& layout : layouts) {
        IDirectDrawMediaStream* video = nullptr;
        IAMMultiMediaStream* stream = openVideo(path, &video);
        DDSURFACEDESC format{};
        format.dwSize = DDSURFACEDESC_SIZE;
        ASSERT_EQ(video->GetFormat(&format, nullptr, nullptr, nullptr), S_OK);
        EXPECT_EQ(format.dwWidth, 24u);
        EXPECT_EQ(format.dwHeight, 16u);
        DDPIXELFORMAT pixelFormat = format16(layout.r, layout.g, layout.b);
        IDirectDrawSurface4* surface = this->surface(24, 16, DDSCAPS_OFFSCREENPLAIN, &pixelFormat);
        IDirectDrawStreamSample* sample = sampleOn(video, surface, nullptr);
        ASSERT_NE(sample, nullptr);
        // A sample made before the stream runs is refused now and works after SetState.
        EXPECT_EQ(sample->Update(0, nullptr, nullptr, 0), MS_E_NOTRUNNING);
        ASSERT_EQ(stream->SetState(STREAMSTATE_RUN), S_OK);
        uint32_t started = platform::testing::now();
        for (int frame = 0; frame < 12; ++frame) {
            ASSERT_EQ(sample->Update(0, nullptr, nullptr, 0), S_OK) << frame;
            // At 10 frames a second frame 3 is due 300 ms after the start, and Update must not
            // return earlier. The unsigned subtraction stays right if the clock wraps.
            EXPECT_GE(platform::testing::now() - started, static_cast<uint32_t>(frame * 100))
                << "waits until due";
            std::vector<uint16_t> pixels = pixelsOf(surface, 24, 16);
            // The steps check rows 0, 5, 10 and 15 and columns 0, 7, 14 and 21, which include the
            // last row.
            for (int y = 0; y < 16; y += 5)
                for (int x = 0; x < 24; x += 7)
                    ASSERT_LE(
                        channelDistance(pixels[y * 24 + x], layout.pack(testPixel555(frame, x, y)), layout.r),
                        layout.r == 0x0F00 ? 1 : 0)
                        << "frame " << frame << " at " << x << "," << y << " layout " << layout.r;
        }
        // The end must be reported again on a second call, not just once.
        EXPECT_EQ(sample->Update(0, nullptr, nullptr, 0), MS_S_ENDOFSTREAM);
        EXPECT_EQ(sample->Update(0, nullptr, nullptr, 0), MS_S_ENDOFSTREAM);
        releaseAll<IUnknown>({sample, video, stream});
    }
}

TEST_F(VideoStreamTest, ALateCallerSkipsTheFramesWhoseTimeHasPassed)
{
    std::string path = makeAvi("late.avi", 16, 8, 30, 10, "rawvideo", true);
    ASSERT_FALSE(path.empty());
    IDirectDrawMediaStream* video = nullptr;
    IAMMultiMediaStream* stream = openVideo(path, &video);
    DDPIXELFORMAT pixelFormat = format16(0x7C00, 0x03E0, 0x001F);
    IDirectDrawSurface4* surface = this->surface(16, 8, DDSCAPS_OFFSCREENPLAIN, &pixelFormat);
    IDirectDrawStreamSample* sample = sampleOn(video, surface, nullptr);
    stream->SetState(STREAMSTATE_RUN);
    ASSERT_EQ(sample->Update(0, nullptr, nullptr, 0), S_OK);
    EXPECT_EQ(pixelsOf(surface, 16, 8)[0], testPixel555(0, 0, 0));
    // 1050 ms at 100 ms a frame falls within frame 10, so frames 1 to 9 are never delivered.
    platform::testing::advance(1050);
    ASSERT_EQ(sample->Update(0, nullptr, nullptr, 0), S_OK);
    EXPECT_EQ(pixelsOf(surface, 16, 8)[0], testPixel555(10, 0, 0)) << "the frame of 1.05 s";
    // The clip lasts three seconds, so this is far past its end. The last frame is still delivered
    // once, and only the call after it reports the end.
    platform::testing::advance(60000);
    ASSERT_EQ(sample->Update(0, nullptr, nullptr, 0), S_OK);
    EXPECT_EQ(pixelsOf(surface, 16, 8)[0], testPixel555(29, 0, 0)) << "the last frame still shows";
    EXPECT_EQ(sample->Update(0, nullptr, nullptr, 0), MS_S_ENDOFSTREAM);
    releaseAll<IUnknown>({sample, video, stream});
}

TEST_F(VideoStreamTest, SamplesScaleIntoTheirRectangleAndRefuseBadSurfaces)
{
    std::string path = makeAvi("scaled.avi", 16, 8, 2, 10, "rawvideo", true);
    ASSERT_FALSE(path.empty());
    IDirectDrawMediaStream* video = nullptr;
    IAMMultiMediaStream* stream = openVideo(path, &video);
    DDPIXELFORMAT pixelFormat = format16(0x7C00, 0x03E0, 0x001F);
    IDirectDrawSurface4* surface = this->surface(40, 20, DDSCAPS_OFFSCREENPLAIN, &pixelFormat);
    // One pixel wider than the surface of 40, the smallest overrun on that side.
    RECT outside{0, 0, 41, 20};
    IDirectDrawSurface* first = nullptr;
    surface->QueryInterface(IID_IDirectDrawSurface, reinterpret_cast<void**>(&first));
    IDirectDrawStreamSample* refused = nullptr;
    EXPECT_EQ(video->CreateSample(first, &outside, 0, &refused), E_INVALIDARG);
    first->Release();
    // 32 by 16 pixels, exactly twice the 16 by 8 picture each way.
    RECT corner{8, 4, 40, 20};
    IDirectDrawSurface4* filled = surface;
    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    // A marker for pixels the sample has not written. It works only while no pixel of the picture
    // has this value.
    fx.dwFillColor = 0x1234;
    filled->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
    IDirectDrawStreamSample* sample = sampleOn(video, surface, &corner);
    stream->SetState(STREAMSTATE_RUN);
    ASSERT_EQ(sample->Update(0, nullptr, nullptr, 0), S_OK);
    std::vector<uint16_t> pixels = pixelsOf(surface, 40, 20);
    EXPECT_EQ(pixels[0], 0x1234) << "outside the rectangle";
    // The pixel just left of the rectangle's first one, where a column written too early would
    // show.
    EXPECT_EQ(pixels[4 * 40 + 7], 0x1234);
    EXPECT_EQ(pixels[4 * 40 + 8], testPixel555(0, 0, 0)) << "scaled twice over into the rectangle";
    // Every pixel of the rectangle must have lost the marker, its last row and column included.
    for (int y = 4; y < 20; ++y)
        for (int x = 8; x < 40; ++x)
            ASSERT_NE(pixels[y * 40 + x], 0x1234) << x << "," << y;
    releaseAll<IUnknown>({sample, video, stream});
}

TEST_F(VideoStreamTest, PlanarPicturesFillTheWholeRow)
{
    // A width that is no multiple of 8, in a surface of the picture's own size: the last pixels of
    // each row are converted like the others.
    ASSERT_EQ(
        ffmpeg("-f lavfi -i testsrc2=size=150x38:rate=10 -frames:v 1 -c:v mjpeg -q:v 2 -pix_fmt yuvj420p "
               "planar.avi"),
        0);
    IDirectDrawMediaStream* video = nullptr;
    IAMMultiMediaStream* stream = openVideo("planar.avi", &video);
    DDPIXELFORMAT pixelFormat = format16(0xF800, 0x07E0, 0x001F);
    IDirectDrawSurface4* surface = this->surface(150, 38, DDSCAPS_OFFSCREENPLAIN, &pixelFormat);
    IDirectDrawStreamSample* sample = sampleOn(video, surface, nullptr);
    stream->SetState(STREAMSTATE_RUN);
    ASSERT_EQ(sample->Update(0, nullptr, nullptr, 0), S_OK);
    std::vector<uint16_t> pixels = pixelsOf(surface, 150, 38);
    std::vector<uint8_t> peer = peerFrame("planar.avi", 0, "rgb565le");
    ASSERT_EQ(peer.size(), pixels.size() * 2);
    int worst = 0;
    // The rgb565le bytes come low byte first: 0x1F followed by 0xF8 is the pixel 0xF81F.
    for (size_t i = 0; i < pixels.size(); ++i)
        worst = std::max(
            worst, channelDistance(pixels[i], uint16_t(peer[2 * i] | peer[2 * i + 1] << 8), 0xF800));
    // Two steps of a 5- or 6-bit channel are allowed, as the two sides convert the picture
    // separately.
    EXPECT_LE(worst, 2);
    releaseAll<IUnknown>({sample, video, stream});
}

}  // namespace
