// AudioFileFilter: an InputFilter that decodes a compressed audio file (anything the platform's
// multimedia streams decode: MP3, Ogg Vorbis, FLAC, ...) into PCM, one sample update per read.
#pragma once

#include "platform/media.h"
#include "torvik/InputFilter.h"

class AudioFileFilter final : public InputFilter {
public:
    // Opens `fileName`; error() tells whether it can be read.
    explicit AudioFileFilter(const char* fileName);
    ~AudioFileFilter() override;

    AudioFileFilter(const AudioFileFilter&) = delete;
    AudioFileFilter& operator=(const AudioFileFilter&) = delete;

    int read(char* buffer, int size) override;

    // 0, or -1 no multimedia stream, -2 it could not be initialised or given an audio stream, -3
    // the file could not be opened.
    int error() const { return errorCode; }
    // The PCM format the decoder delivers.
    const WAVEFORMATEX& pcmFormat() const { return format; }

private:
    static constexpr int maxWideName = 1024;

    WAVEFORMATEX format{};
    IAMMultiMediaStream* multiMediaStream = nullptr;
    IMediaStream* mediaStream = nullptr;
    IAudioStreamSample* sample = nullptr;
    IAudioMediaStream* audioStream = nullptr;
    IAudioData* audioData = nullptr;
    HANDLE doneEvent = nullptr;
    WCHAR fileName[maxWideName] = {};
    int errorCode = 0;
};
