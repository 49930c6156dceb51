// The audio media stream: the file's best sound stream decoded and converted to 16-bit PCM at
// its own rate (mono stays mono, everything else becomes stereo), handed out through samples
// bound to audio data blocks in the caller's memory.
#include "host/Fault.h"
#include "media/MediaStreams.h"

#include "platform/host.h"

extern "C" {
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>
#include <vector>

namespace platform::media {

namespace {

// Pulls sound out of a media file on demand. bind opens the file, sets up the decoder and
// resampler and fixes the output format; until it succeeds, GetFormat and CreateSample report no
// stream. CreateSample ties the stream to one data block of the same format, and each Update on
// that sample calls fill, which empties the converted buffer and asks decodeMore for another frame
// when it runs dry. The read position belongs to the stream, so samples made from one stream share
// it, and each Update carries on where the previous one stopped.
class AudioData final : public host::Object<AudioData, IAudioData> {
public:
    static constexpr const char* interfaceName = "IAudioData";
    static std::span<const Interface> interfaces()
    {
        static const Interface table[] = {
            answer<IAudioData>(IID_IAudioData),
            answer<IMemoryData>(IID_IMemoryData),
        };
        return table;
    }
    // Keeps the caller's pointer without copying or owning the memory, so the block must stay
    // valid while samples write to it. A null pointer is accepted only with size 0. Setting a
    // buffer also clears the count of valid bytes.
    HRESULT SetBuffer(DWORD size, BYTE* data, DWORD flags) override
    {
        if ((size && !data) || flags)
            return E_INVALIDARG;
        length = size;
        memory = data;
        actual = 0;
        return S_OK;
    }
    // Each output is optional; Update passes null for the count it doesn't need.
    HRESULT GetInfo(DWORD* size, BYTE** data, DWORD* actualData) override
    {
        if (size)
            *size = length;
        if (data)
            *data = memory;
        if (actualData)
            *actualData = actual;
        return S_OK;
    }
    HRESULT SetActual(DWORD actualData) override
    {
        // Keeps actual at or below length, so a reader can trust the count as a range within the
        // block.
        if (actualData > length)
            return E_INVALIDARG;
        actual = actualData;
        return S_OK;
    }
    HRESULT GetFormat(WAVEFORMATEX* out) override
    {
        if (!out)
            return E_POINTER;
        *out = format;
        return S_OK;
    }
    HRESULT SetFormat(const WAVEFORMATEX* in) override
    {
        if (!in)
            return E_POINTER;
        // Only the tag is checked here. Rate, channels and sample width are compared with the
        // stream's later, in CreateSample.
        if (in->wFormatTag != WAVE_FORMAT_PCM)
            return E_INVALIDARG;
        format = *in;
        return S_OK;
    }

private:
    DWORD length = 0;
    BYTE* memory = nullptr;
    DWORD actual = 0;
    // The default is 16-bit stereo at 22050 Hz: 2 channels of 2 bytes make a 4-byte block, and
    // 22050 * 4 = 88200 bytes a second.
    WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, 22050, 88200, 4, 16, 0};
};

class AudioMediaStream final : public host::Object<AudioMediaStream, IAudioMediaStream>, public FileBinding {
public:
    explicit AudioMediaStream(std::shared_ptr<StreamClock> clock)
        : clock(std::move(clock))
    {
    }

    static constexpr const char* interfaceName = "IAudioMediaStream";
    static std::span<const Interface> interfaces()
    {
        static const Interface table[] = {
            answer<IAudioMediaStream>(IID_IAudioMediaStream),
            answer<IMediaStream>(IID_IMediaStream),
        };
        return table;
    }
    HRESULT GetInformation(MSPID* purposeId, STREAM_TYPE* type) override
    {
        if (purposeId)
            *purposeId = MSPID_PrimaryAudio;
        if (type)
            *type = STREAMTYPE_READ;
        return S_OK;
    }
    HRESULT GetFormat(WAVEFORMATEX* out) override
    {
        if (!out)
            return E_POINTER;
        if (!decoder)
            return MS_E_NOSTREAM;
        *out = format;
        return S_OK;
    }
    HRESULT CreateSample(IAudioData* data, DWORD flags, IAudioStreamSample** sample) override;
    HRESULT bind(const std::string& path) override;

    // Reads the clock object shared with its other holders, so a change they make to the flag is
    // seen at the next Update.
    bool running() const { return clock->running; }
    // Writes up to `size` bytes of whole blocks of sound into `out`; the count written, 0 at the end.
    DWORD fill(BYTE* out, DWORD size);

private:
    // swr_free accepts a null context, so this also holds for a stream that was never bound.
    ~AudioMediaStream() override { swr_free(&resampler); }

    // Decodes and converts the next frame into `converted`; false at the end.
    bool decodeMore();

    std::shared_ptr<StreamClock> clock;
    FormatPtr input;
    // Also marks the stream as bound: a null decoder is what makes GetFormat and CreateSample
    // return MS_E_NOSTREAM.
    CodecPtr decoder;
    int index = -1;
    bool draining = false;
    SwrContext* resampler = nullptr;
    FramePtr frame{av_frame_alloc()};
    WAVEFORMATEX format{};
    std::vector<uint8_t> converted;
    // Bytes of converted already handed out. When it equals converted.size() the buffer is used
    // up, which is also the starting state, so the first fill decodes.
    size_t convertedOffset = 0;
};

class AudioStreamSample final : public host::Object<AudioStreamSample, IAudioStreamSample> {
public:
    AudioStreamSample(AudioMediaStream* stream, IAudioData* data)
        : stream(stream)
        , data(data)
    {
        // The sample keeps both objects alive through plain pointers; the destructor drops these
        // two references.
        static_cast<IAudioMediaStream*>(stream)->AddRef();
        data->AddRef();
    }
    static constexpr const char* interfaceName = "IAudioStreamSample";
    static std::span<const Interface> interfaces()
    {
        static const Interface table[] = {
            answer<IAudioStreamSample>(IID_IAudioStreamSample),
            answer<IStreamSample>(IID_IStreamSample),
        };
        return table;
    }
    // Does all its work before returning, on the calling thread. With an event, the data is
    // already in place when the event is set and MS_S_PENDING comes back; without one, the result
    // is S_OK. The end of the stream is told by the return value alone.
    HRESULT Update(DWORD, HANDLE event, PAPCFUNC, uintptr_t) override
    {
        if (HRESULT injected = fault::take("IAudioStreamSample::Update"))
            return injected;
        if (!stream->running())
            return MS_E_NOTRUNNING;
        DWORD size = 0;
        BYTE* memory = nullptr;
        data->GetInfo(&size, &memory, nullptr);
        // A data block that had no SetBuffer call, or one with a null pointer, ends here.
        if (!memory)
            return E_POINTER;
        DWORD produced = stream->fill(memory, size);
        // Recorded even when nothing was produced, so at the end the block shows 0 valid bytes,
        // not the previous count.
        data->SetActual(produced);
        if (produced == 0)
            return MS_S_ENDOFSTREAM;
        if (!event)
            return S_OK;
        SetEvent(event);
        return MS_S_PENDING;
    }

private:
    ~AudioStreamSample() override
    {
        data->Release();
        static_cast<IAudioMediaStream*>(stream)->Release();
    }

    AudioMediaStream* stream;
    IAudioData* data;
};

HRESULT AudioMediaStream::CreateSample(IAudioData* data, DWORD, IAudioStreamSample** sample)
{
    if (!sample)
        return E_POINTER;
    *sample = nullptr;
    if (!data)
        return E_POINTER;
    if (!decoder)
        return MS_E_NOSTREAM;
    WAVEFORMATEX wanted{};
    data->GetFormat(&wanted);
    // No conversion is done per sample, so the formats must agree. A fresh AudioData is stereo at
    // 22050 Hz and is refused by a mono stream until SetFormat is given the stream's own format.
    if (wanted.nSamplesPerSec != format.nSamplesPerSec || wanted.nChannels != format.nChannels
        || wanted.wBitsPerSample != format.wBitsPerSample)
        return E_INVALIDARG;
    *sample = new AudioStreamSample(this, data);
    return S_OK;
}

HRESULT AudioMediaStream::bind(const std::string& path)
{
    // A file that can't be opened maps to "not found"; any other failure counts as a bad format.
    if (HRESULT result = openInput(path.c_str(), false, input))
        return result == AVIERR_FILEOPEN ? VFW_E_NOT_FOUND : VFW_E_INVALID_FILE_FORMAT;
    index = av_find_best_stream(input.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    // Sound decodes far faster than it plays: one thread, on the stream thread that asks for it.
    if (index < 0 || !(decoder = openDecoder(input.get(), index, 1)) || decoder->sample_rate <= 0
        || decoder->ch_layout.nb_channels <= 0)
        return VFW_E_INVALID_FILE_FORMAT;
    readOnlyStream(input.get(), index);
    int channels = decoder->ch_layout.nb_channels == 1 ? 1 : 2;
    AVChannelLayout layout;
    av_channel_layout_default(&layout, channels);
    // Input and output rates are equal, so only the sample format and channel layout change.
    int made = swr_alloc_set_opts2(&resampler, &layout, AV_SAMPLE_FMT_S16, decoder->sample_rate,
        &decoder->ch_layout, decoder->sample_fmt, decoder->sample_rate, 0, nullptr);
    if (made < 0 || swr_init(resampler) < 0) {
        // Dropping the decoder puts the stream back in its unbound state, since the other methods
        // test only that.
        decoder.reset();
        return VFW_E_INVALID_FILE_FORMAT;
    }
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = static_cast<WORD>(channels);
    format.nSamplesPerSec = static_cast<DWORD>(decoder->sample_rate);
    format.wBitsPerSample = 16;
    // Two bytes for each 16-bit sample: stereo gives 4, and at 44100 Hz the next line gives 176400
    // bytes a second.
    format.nBlockAlign = static_cast<WORD>(channels * 2);
    format.nAvgBytesPerSec = format.nSamplesPerSec * format.nBlockAlign;
    return S_OK;
}

bool AudioMediaStream::decodeMore()
{
    if (!decodeNext(input.get(), decoder.get(), index, draining, frame.get()))
        return false;
    // This is an upper bound, so the buffer is sized for it first and cut to the samples really
    // made after the conversion. A stereo frame of 1152 samples ends as 4608 bytes. A negative
    // count becomes an empty buffer, and fill then simply asks for the next frame.
    int room = swr_get_out_samples(resampler, frame->nb_samples);
    converted.resize(static_cast<size_t>(std::max(room, 0)) * format.nBlockAlign);
    uint8_t* out = converted.data();
    int samples = swr_convert(
        resampler, &out, room, const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
    av_frame_unref(frame.get());
    converted.resize(static_cast<size_t>(std::max(samples, 0)) * format.nBlockAlign);
    convertedOffset = 0;
    return true;
}

DWORD AudioMediaStream::fill(BYTE* out, DWORD size)
{
    // Only whole blocks are written: with 4-byte blocks a request for 1001 bytes becomes 1000.
    size -= size % format.nBlockAlign;
    DWORD written = 0;
    while (written < size) {
        // What a call leaves over serves the next one: of 4608 converted bytes a 4096-byte request
        // leaves 512, which go out before another frame is decoded.
        if (convertedOffset == converted.size() && !decodeMore())
            break;
        size_t take = std::min<size_t>(size - written, converted.size() - convertedOffset);
        std::memcpy(out + written, converted.data() + convertedOffset, take);
        written += static_cast<DWORD>(take);
        convertedOffset += take;
    }
    return written;
}

}  // namespace

IMediaStream* newAudioMediaStream(std::shared_ptr<StreamClock> clock, FileBinding** binding)
{
    // Both results point to the same object. No reference is added for the binding, so it is valid
    // only while the stream is held.
    auto stream = new AudioMediaStream(std::move(clock));
    *binding = stream;
    return static_cast<IAudioMediaStream*>(stream);
}

IAudioData* newAudioData() { return new AudioData; }

}  // namespace platform::media
