// The virtual machine's audio test API (testing/Audio.h) over the virtual device and the mixer.
#include "platform/testing/Audio.h"

#include "backend/Audio.h"
#include "dsound/Mixer.h"
#include "dsound/SecondaryBuffer.h"

#include <cstdio>
#include <cstring>

namespace platform::testing::audio {

namespace {

// Lets tests choose the virtual sound device, render its output by time or frame count, and read
// or save what was captured. Rendering has to come before reading the capture, and both use the
// device's current output format. The remaining calls look into the current mixer: they hold a
// shared pointer to it, take its lock while touching voices or listener, and answer zeros when
// there is no mixer.
Format toTesting(const AudioFormat& f) { return Format{f.rate, f.bits, f.channels}; }

// Appends the lowest byte first, as WAV files need, whatever the host's byte order: 0x01020304
// becomes 04 03 02 01.
void put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void put16(std::vector<uint8_t>& out, uint16_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void copy3(float* out, const dsound::Vec3& v)
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

}  // namespace

void setDevice(const Format& format, bool available)
{
    virtualaudio::setDevice(AudioFormat{format.rate, format.bits, format.channels}, available);
}

bool render(uint32_t milliseconds)
{
    AudioFormat format = virtualaudio::outputFormat();
    // The product is taken in 64 bits because 48000 Hz times 100000 ms no longer fits in 32. The
    // division rounds down and the remainder is not carried over: 1 ms at 22050 Hz renders 22
    // frames, so ten such calls give 220 where one call of 10 ms also gives 220 but one of 20 ms
    // gives 441.
    return renderFrames(static_cast<uint32_t>(static_cast<uint64_t>(format.rate) * milliseconds / 1000));
}

bool renderFrames(uint32_t frames) { return virtualaudio::render(frames); }

Format captureFormat() { return toTesting(virtualaudio::outputFormat()); }

std::vector<uint8_t> capture() { return virtualaudio::capture(); }

std::vector<int16_t> capturedSamples()
{
    // Other sample sizes answer an empty list instead of misread bytes, so an empty result does
    // not prove that nothing was captured.
    if (virtualaudio::outputFormat().bits != 16)
        return {};
    std::vector<uint8_t> bytes = virtualaudio::capture();
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

void clearCapture() { virtualaudio::clearCapture(); }

bool writeCaptureWav(const std::string& path)
{
    AudioFormat f = virtualaudio::outputFormat();
    std::vector<uint8_t> data = virtualaudio::capture();
    std::vector<uint8_t> file;
    file.insert(file.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own 8 bytes: 4 for "WAVE", 24 for the format chunk and 8 for
    // the data chunk's header make 36, plus the samples.
    put32(file, static_cast<uint32_t>(36 + data.size()));
    file.insert(file.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(file, 16);
    put16(file, WAVE_FORMAT_PCM);
    put16(file, static_cast<uint16_t>(f.channels));
    put32(file, static_cast<uint32_t>(f.rate));
    // Bytes per second: 44100 Hz in 16-bit stereo has 4-byte frames, which gives 176400.
    put32(file, static_cast<uint32_t>(f.rate * f.blockAlign()));
    put16(file, static_cast<uint16_t>(f.blockAlign()));
    put16(file, static_cast<uint16_t>(f.bits));
    file.insert(file.end(), {'d', 'a', 't', 'a'});
    put32(file, static_cast<uint32_t>(data.size()));
    file.insert(file.end(), data.begin(), data.end());
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    bool ok = std::fwrite(file.data(), 1, file.size(), out) == file.size();
    // fclose stands first so that it runs even after a short write; it can also report an error
    // that appears only when buffered bytes are flushed.
    return std::fclose(out) == 0 && ok;
}

// Marks the memory of every voice in the mixer as lost and stops the voice, in one locked step, so
// no other holder of the lock sees only some of them lost.
void loseBuffers()
{
    std::shared_ptr<dsound::Mixer> mixer = dsound::Mixer::current();
    if (!mixer)
        return;
    std::lock_guard<std::mutex> guard(mixer->lock);
    for (dsound::Voice* voice : mixer->voices) {
        voice->memory->lost = true;
        voice->playing = false;
    }
}

int liveBuffers()
{
    std::shared_ptr<dsound::Mixer> mixer = dsound::Mixer::current();
    if (!mixer)
        return 0;
    std::lock_guard<std::mutex> guard(mixer->lock);
    return static_cast<int>(mixer->voices.size());
}

uint64_t unlockCount()
{
    std::shared_ptr<dsound::Mixer> mixer = dsound::Mixer::current();
    if (!mixer)
        return 0;
    std::lock_guard<std::mutex> guard(mixer->lock);
    return mixer->unlocks;
}

Buffer3D applied3D(IDirectSound3DBuffer* buffer)
{
    Buffer3D out{};
    dsound::SecondaryBuffer* secondary = dsound::SecondaryBuffer::from(buffer);
    std::shared_ptr<dsound::Mixer> mixer = dsound::Mixer::current();
    // Zeros are also the answer when the interface does not lead to a secondary buffer, so a test
    // should not take them as proof of applied settings.
    if (!secondary || !mixer)
        return out;
    std::lock_guard<std::mutex> guard(mixer->lock);
    // Reads the voice's `applied` settings under the mixer's lock, so the fields copied below
    // belong to one consistent state.
    const dsound::Source3D& s = secondary->voiceState().applied;
    copy3(out.position, s.position);
    copy3(out.velocity, s.velocity);
    copy3(out.coneOrientation, s.coneOrientation);
    out.insideAngle = s.insideAngle;
    out.outsideAngle = s.outsideAngle;
    out.outsideVolume = s.outsideVolume;
    out.minDistance = s.minDistance;
    out.maxDistance = s.maxDistance;
    out.mode = s.mode;
    return out;
}

Listener appliedListener()
{
    Listener out{};
    std::shared_ptr<dsound::Mixer> mixer = dsound::Mixer::current();
    if (!mixer)
        return out;
    std::lock_guard<std::mutex> guard(mixer->lock);
    copy3(out.position, mixer->listener.position);
    copy3(out.front, mixer->listener.front);
    copy3(out.top, mixer->listener.top);
    copy3(out.velocity, mixer->listener.velocity);
    return out;
}

}  // namespace platform::testing::audio
