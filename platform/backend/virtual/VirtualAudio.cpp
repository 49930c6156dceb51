// The virtual machine's audio device: it renders only when a test asks, in the device format the
// test chose, and keeps everything it rendered (the capture) for inspection.
#include "backend/virtual/VirtualAudio.h"

#include <mutex>

namespace platform::virtualaudio {

namespace {

class VirtualOutput;

std::mutex deviceLock;
AudioFormat deviceFormat;
bool deviceAvailable = true;
VirtualOutput* openOutput = nullptr;
std::vector<uint8_t> captured;

class VirtualOutput final : public AudioOutput {
public:
    VirtualOutput(AudioSource& source, const AudioFormat& format)
        : source(source)
        , current(format)
    {
    }

    ~VirtualOutput() override
    {
        std::lock_guard<std::mutex> guard(deviceLock);
        if (openOutput == this)
            openOutput = nullptr;
    }

    AudioFormat format() const override
    {
        std::lock_guard<std::mutex> guard(deviceLock);
        return current;
    }

    // Ten milliseconds, as a software mixer of the original platform would run ahead.
    size_t periodFrames() const override { return static_cast<size_t>(format().rate / 100); }

    bool reformat(const AudioFormat& format) override
    {
        std::lock_guard<std::mutex> guard(deviceLock);
        // One capture holds one format: a new format starts a new capture.
        current = format;
        captured.clear();
        return true;
    }

    void pull(size_t frames)
    {
        size_t start = captured.size();
        captured.resize(start + frames * static_cast<size_t>(current.blockAlign()));
        source.renderAudio(captured.data() + start, frames, current);
    }

    AudioSource& source;
    AudioFormat current;  // guarded by deviceLock
};

}  // namespace

std::unique_ptr<AudioOutput> open(AudioSource& source)
{
    std::lock_guard<std::mutex> guard(deviceLock);
    if (!deviceAvailable || openOutput)
        return nullptr;
    auto output = std::make_unique<VirtualOutput>(source, deviceFormat);
    openOutput = output.get();
    captured.clear();
    return output;
}

void setDevice(const AudioFormat& format, bool available)
{
    std::lock_guard<std::mutex> guard(deviceLock);
    deviceFormat = format;
    deviceAvailable = available;
}

bool render(size_t frames)
{
    std::lock_guard<std::mutex> guard(deviceLock);
    if (!openOutput)
        return false;
    openOutput->pull(frames);
    return true;
}

AudioFormat outputFormat()
{
    std::lock_guard<std::mutex> guard(deviceLock);
    return openOutput ? openOutput->current : deviceFormat;
}

std::vector<uint8_t> capture()
{
    std::lock_guard<std::mutex> guard(deviceLock);
    return captured;
}

void clearCapture()
{
    std::lock_guard<std::mutex> guard(deviceLock);
    captured.clear();
}

}  // namespace platform::virtualaudio
