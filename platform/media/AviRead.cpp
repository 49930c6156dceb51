// Streams read from AVI files (AviStream.h): the description from the file's headers, the format
// record, and reading by sample position. A stream reads the samples of its packets as they are
// stored (PCM sound is read as it is); the frame decoder (FrameDecoder.cpp) decodes pictures.
#include "media/AviStream.h"
#include "media/FrameDecoder.h"
#include "media/Input.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace platform::media {

namespace {

// Serves stored samples by position from an open demuxer. The constructor calls describe to turn
// the stream's parameters into the AVI description and format record. read asks seekTo to place
// the position, then copies out of pending and lets nextPacket refill it. pending, pendingOffset
// and pendingStart together are the read position and survive between calls, so reading straight
// on needs no seek. Video streams keep a sample size of 0, which read refuses; their pictures come
// through openFrames.
class AviReadStream final : public AviStream {
public:
    AviReadStream(std::string path, FormatPtr input, int index)
        : path(std::move(path))
        , input(std::move(input))
        , index(index)
    {
        // Runs after the initialisers, so the name input inside describe is the member that now
        // owns the file, not the emptied parameter.
        describe();
    }

    HRESULT readFormat(LONG, LPVOID format, LONG* size) override
    {
        // Callers ask twice: first with a null format to learn the size, then with a buffer. A
        // short buffer gets a cut record and still AVIERR_OK: with size 16, a 40-byte bitmap
        // header yields its first 16 bytes and size stays 16.
        if (!format) {
            *size = static_cast<LONG>(formatRecord.size());
            return AVIERR_OK;
        }
        LONG copied = std::min(*size, static_cast<LONG>(formatRecord.size()));
        std::memcpy(format, formatRecord.data(), copied);
        *size = copied;
        return AVIERR_OK;
    }

    HRESULT read(
        LONG start, LONG samples, LPVOID buffer, LONG bufferSize, LONG* bytes, LONG* samplesRead) override;

    PGETFRAME openFrames() override
    {
        if (info.fccType != streamtypeVIDEO)
            return nullptr;
        // Given the path and not the open input, so decoding pictures doesn't move this stream's
        // read position.
        return openFrameDecoder(path.c_str(), index, static_cast<LONG>(info.dwLength));
    }

private:
    void describe();
    // Moves the read position to sample `start`: the packet holding it becomes `pending`.
    bool seekTo(int64_t start);
    // The next packet of this stream into `pending`; false at the end.
    bool nextPacket();

    std::string path;
    FormatPtr input;
    int index;
    std::vector<unsigned char> formatRecord;
    // Bytes per sample, or 0 where samples have no fixed size. read must reject 0 before seekTo,
    // which divides by it.
    DWORD sampleSize = 0;
    // The stored bytes from sample pendingStart on, not yet read.
    std::vector<unsigned char> pending;
    // Bytes of pending already consumed; pendingOffset / sampleSize added to pendingStart is the
    // current sample.
    size_t pendingOffset = 0;
    // In samples, with negative meaning that no packet has been positioned yet.
    int64_t pendingStart = -1;
};

void AviReadStream::describe()
{
    const AVStream* stream = input->streams[index];
    const AVCodecParameters* parameters = stream->codecpar;
    info.fccHandler = parameters->codec_tag;
    // The time base is seconds per sample, so 1/15 becomes scale 1 and rate 15, or 15 samples a
    // second.
    info.dwScale = static_cast<DWORD>(stream->time_base.num);
    info.dwRate = static_cast<DWORD>(stream->time_base.den);
    info.dwStart = stream->start_time == AV_NOPTS_VALUE
        ? 0
        : static_cast<DWORD>(std::max<int64_t>(0, stream->start_time));
    info.dwLength = static_cast<DWORD>(std::max<int64_t>(0, stream->nb_frames));
    if (parameters->codec_type == AVMEDIA_TYPE_VIDEO) {
        info.fccType = streamtypeVIDEO;
        info.rcFrame = {0, 0, parameters->width, parameters->height};
        BITMAPINFOHEADER header{};
        header.biSize = sizeof header;
        header.biWidth = parameters->width;
        header.biHeight = parameters->height;
        header.biPlanes = 1;
        header.biBitCount = static_cast<WORD>(parameters->bits_per_coded_sample);
        header.biCompression = parameters->codec_tag;
        auto bytes = reinterpret_cast<const unsigned char*>(&header);
        formatRecord.assign(bytes, bytes + sizeof header);
        return;
    }
    info.fccType = streamtypeAUDIO;
    // A sample of a PCM track is one block; the demuxer counts audio in blocks for such tracks.
    sampleSize = static_cast<DWORD>(std::max(parameters->block_align, 0));
    info.dwSampleSize = sampleSize;
    WAVEFORMATEX format{};
    format.wFormatTag = static_cast<WORD>(parameters->codec_tag);
    format.nChannels = static_cast<WORD>(parameters->ch_layout.nb_channels);
    format.nSamplesPerSec = static_cast<DWORD>(parameters->sample_rate);
    format.nAvgBytesPerSec = static_cast<DWORD>(parameters->bit_rate / 8);
    format.nBlockAlign = static_cast<WORD>(sampleSize);
    format.wBitsPerSample = static_cast<WORD>(parameters->bits_per_coded_sample);
    format.cbSize = 0;
    auto bytes = reinterpret_cast<const unsigned char*>(&format);
    formatRecord.assign(bytes, bytes + sizeof format);
    // Without a frame count, the duration serves as the length, since for these tracks it is
    // counted in blocks too.
    if (sampleSize > 0 && info.dwLength == 0 && stream->duration != AV_NOPTS_VALUE)
        info.dwLength = static_cast<DWORD>(stream->duration);
}

bool AviReadStream::nextPacket()
{
    PacketPtr packet(av_packet_alloc());
    while (packet && av_read_frame(input.get(), packet.get()) >= 0) {
        // Packets of the file's other streams and empty ones are skipped.
        if (packet->stream_index == index && packet->size > 0) {
            // The decode time stands in when a packet has no presentation time; a packet with
            // neither can't be placed on the sample line.
            pendingStart = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
            if (pendingStart == AV_NOPTS_VALUE)
                return false;
            pending.assign(packet->data, packet->data + packet->size);
            pendingOffset = 0;
            return true;
        }
        // The packet is reused by the next av_read_frame, so its data must be released first.
        av_packet_unref(packet.get());
    }
    pending.clear();
    pendingOffset = 0;
    return false;
}

bool AviReadStream::seekTo(int64_t start)
{
    int64_t at = pendingStart + static_cast<int64_t>(pendingOffset / sampleSize);
    bool inPending = pendingStart >= 0 && start >= pendingStart
        && start < pendingStart + static_cast<int64_t>(pending.size() / sampleSize);
    // Covers reading straight on, even with the packet used up: after all 50 samples of a packet
    // at 100, the position is 150, and a read from 150 goes on to the next packet without a seek.
    if (pendingStart >= 0 && at == start)
        return true;
    if (!inPending) {
        // If the demuxer can't seek to the position, start over from the beginning; the loop below
        // then walks forward to it.
        if (av_seek_frame(input.get(), index, start, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY) < 0)
            av_seek_frame(input.get(), index, 0, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY);
        // A seek may land early, so packets are read until one ends after start. If that one
        // begins after start, the sample isn't stored and the call fails.
        do {
            if (!nextPacket())
                return false;
        } while (pendingStart + static_cast<int64_t>(pending.size() / sampleSize) <= start);
        if (pendingStart > start)
            return false;
    }
    // With 4-byte samples and a packet at 2048 holding 1024 of them, start 2500 gives (2500 -
    // 2048) * 4 = byte 1808.
    pendingOffset = static_cast<size_t>(start - pendingStart) * sampleSize;
    return true;
}

HRESULT AviReadStream::read(
    LONG start, LONG samples, LPVOID buffer, LONG bufferSize, LONG* bytes, LONG* samplesRead)
{
    if (sampleSize == 0 || start < 0)
        return AVIERR_UNSUPPORTED;
    LONG room = bufferSize / static_cast<LONG>(sampleSize);
    // Must come before the negative check, since this constant is itself negative. It means as
    // many samples as fit.
    if (samples == AVISTREAMREAD_CONVENIENT)
        samples = room;
    if (samples < 0)
        return AVIERR_BADPARAM;
    // With 4-byte samples, a 3-byte buffer has no room at all and is too small, while asking for 3
    // samples with a 10-byte buffer, room for 2, is a bad parameter.
    if (samples > room)
        return room == 0 ? AVIERR_BUFFERTOOSMALL : AVIERR_BADPARAM;
    auto out = static_cast<unsigned char*>(buffer);
    size_t wanted = static_cast<size_t>(samples) * sampleSize;
    size_t copied = 0;
    // A position that can't be reached, such as one past the end, is not an error: the call
    // succeeds with 0 samples.
    if (wanted > 0 && seekTo(start)) {
        while (copied < wanted) {
            if (pendingOffset >= pending.size() && !nextPacket())
                break;
            size_t take = std::min(wanted - copied, pending.size() - pendingOffset);
            std::memcpy(out + copied, pending.data() + pendingOffset, take);
            copied += take;
            pendingOffset += take;
        }
    }
    // Counts are reported in whole samples, so a trailing part of a block is left out.
    copied -= copied % sampleSize;
    if (bytes)
        *bytes = static_cast<LONG>(copied);
    if (samplesRead)
        *samplesRead = static_cast<LONG>(copied / sampleSize);
    return AVIERR_OK;
}

}  // namespace

HRESULT openReadStream(LPCSTR file, FOURCC type, LONG nth, AviStream** stream)
{
    FormatPtr input;
    if (HRESULT result = openInput(file, true, input))
        return result;
    AVMediaType kind = type == streamtypeVIDEO ? AVMEDIA_TYPE_VIDEO
        : type == streamtypeAUDIO              ? AVMEDIA_TYPE_AUDIO
                                               : AVMEDIA_TYPE_UNKNOWN;
    // The file is opened before the type is looked at, so a bad file reports its own error; an
    // unknown type or missing stream gives AVIERR_NODATA.
    int index = kind == AVMEDIA_TYPE_UNKNOWN ? -1 : findStream(input.get(), kind, nth);
    if (index < 0)
        return AVIERR_NODATA;
    *stream = new AviReadStream(file, std::move(input), index);
    return AVIERR_OK;
}

}  // namespace platform::media
