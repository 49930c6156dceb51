// The multimedia-stream objects: the stream over one file, its audio and video media streams and
// their samples, and the audio data block. Each media stream reads the file on its own, so
// sound can be decoded on a stream thread while pictures are decoded on the caller's.
#pragma once

#include "host/Object.h"
#include "media/Input.h"
#include "platform/media.h"

#include <atomic>
#include <memory>
#include <string>

namespace platform::media {

// The run state and clock that a multimedia stream shares with its media streams.
struct StreamClock {
    std::atomic<bool> running{false};
    std::atomic<DWORD> startTick{0};
};

// What the multimedia stream asks of each media stream it holds.
class FileBinding {
public:
    // Binds the stream to its kind of stream in the file; S_OK or why not.
    virtual HRESULT bind(const std::string& path) = 0;

protected:
    ~FileBinding() = default;
};

// Made by AddMediaStream (AudioStream.cpp, VideoStream.cpp); the result has one reference and
// is also the binding.
IMediaStream* newAudioMediaStream(std::shared_ptr<StreamClock> clock, FileBinding** binding);
IMediaStream* newVideoMediaStream(
    std::shared_ptr<StreamClock> clock, IUnknown* directDraw, FileBinding** binding);
IAudioData* newAudioData();

}  // namespace platform::media
