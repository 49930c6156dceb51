// The audio file filter (AudioFileFilter.h) over the platform's multimedia streams, and
// streamAudioFile, the sound stream that owns one.
#include "sound/AudioFileFilter.h"

#include "sound/SoundStream.h"
#include "torvik/SoundBuffer.h"

#include "platform/host.h"

#include <new>

// Builds the chain that read relies on: stream object, audio stream, format, data object, sample.
// The constructor throws nothing and returns at the first step that sets errorCode, leaving the
// later pointers null, which the destructor and read both check for.
AudioFileFilter::AudioFileFilter(const char* name)
{
    if (name)
        MultiByteToWideChar(CP_ACP, 0, name, -1, fileName, maxWideName);
    if (CoCreateInstance(CLSID_AMMultiMediaStream, nullptr, CLSCTX_INPROC_SERVER, IID_IAMMultiMediaStream,
            reinterpret_cast<void**>(&multiMediaStream))
        != S_OK) {
        errorCode = -1;
        return;
    }
    if (multiMediaStream->Initialize(STREAMTYPE_READ, AMMSF_NOGRAPHTHREAD, nullptr) != S_OK
        || multiMediaStream->AddMediaStream(nullptr, &MSPID_PrimaryAudio, 0, nullptr) != S_OK) {
        errorCode = -2;
        return;
    }
    if (multiMediaStream->OpenFile(fileName, AMMSF_RUN) != S_OK) {
        errorCode = -3;
        return;
    }
    multiMediaStream->GetMediaStream(MSPID_PrimaryAudio, &mediaStream);
    if (mediaStream)
        mediaStream->QueryInterface(IID_IAudioMediaStream, reinterpret_cast<void**>(&audioStream));
    // The decoder's own format goes into the data object before the sample is created from it, so
    // that reads deliver the same PCM layout that pcmFormat reports to streamAudioFile.
    if (audioStream)
        audioStream->GetFormat(&format);
    CoCreateInstance(CLSID_AMAudioData, nullptr, CLSCTX_INPROC_SERVER, IID_IAudioData,
        reinterpret_cast<void**>(&audioData));
    if (audioData)
        audioData->SetFormat(&format);
    if (audioStream && audioData)
        audioStream->CreateSample(audioData, 0, &sample);
    // Auto-reset and initially unsignalled: the wait in read consumes the signal, so the next
    // update starts with a clear event.
    doneEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
}

AudioFileFilter::~AudioFileFilter()
{
    if (doneEvent)
        CloseHandle(doneEvent);
    if (audioData)
        audioData->Release();
    if (audioStream)
        audioStream->Release();
    if (sample)
        sample->Release();
    if (mediaStream)
        mediaStream->Release();
    if (multiMediaStream)
        multiMediaStream->Release();
}

int AudioFileFilter::read(char* buffer, int size)
{
    if (!sample || !audioData || size <= 0)
        return 0;
    // The decoder writes straight into the caller's block, so that block must stay valid until the
    // update is complete.
    audioData->SetBuffer(static_cast<DWORD>(size), reinterpret_cast<BYTE*>(buffer), 0);
    HRESULT result = sample->Update(0, doneEvent, nullptr, 0);
    // End of stream is a success code, which FAILED alone would let through.
    if (FAILED(result) || result == MS_S_ENDOFSTREAM)
        return 0;
    if (result == MS_S_PENDING)
        WaitForSingleObject(doneEvent, INFINITE);
    // The last piece may be short: with 1000 bytes left, a read of 4096 returns 1000.
    DWORD actual = 0;
    audioData->GetInfo(nullptr, nullptr, &actual);
    return static_cast<int>(actual);
}

SoundBuffer* streamAudioFile(const char* name, int flags)
{
    auto filter = new (std::nothrow) AudioFileFilter(name);
    if (!filter)
        return nullptr;
    if (filter->error() != 0) {
        delete filter;
        return nullptr;
    }
    const WAVEFORMATEX& format = filter->pcmFormat();
    // The format reference points into the filter, which therefore has to outlive this call. Bit 0
    // of the flags is cleared: 3 is passed on as 2.
    SoundBuffer* stream = newSoundStream(
        filter, static_cast<int>(format.nSamplesPerSec), format.wBitsPerSample, format.nChannels, flags & ~1);
    if (!stream) {
        delete filter;
        return nullptr;
    }
    // Until this call the filter belongs to this function, hence the deletes on the failure paths
    // above; from here on the stream owns it.
    static_cast<SoundStream*>(stream)->setSource(filter, true);
    return stream;
}
