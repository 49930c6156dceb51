// Sound on the real sdl backend, headless: SDL's disk audio driver writes what the mixer hands
// the device to a file, which the tests read back sample by sample and give to sox. A console
// makes the sound device for its window, as a program would. The driver runs unpaced, except
// for the stream, whose refill thread keeps time with a device paced like a sound card.
#include "TestSupport.h"
#include "sound/SoundBufferImpl.h"
#include "torvik/Console.h"
#include "torvik/InputFilter.h"
#include "torvik/SoundBuffer.h"
#include "torvik/SoundDevice.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {

LRESULT quiet(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProcA(w, m, wp, lp); }

const char* const captureName = "capture.raw";

class SdlAudio : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_STREQ(platform::backendName(), "sdl");
        // Read when the audio device opens: the capture goes into this test's scratch directory.
        setenv("SDL_DISKAUDIOFILE", (testsupport::scratchDir() / captureName).c_str(), 1);
        console = newConsole(nullptr, SW_SHOW, 320, 240, 0, reinterpret_cast<void*>(&quiet), 0);
        ASSERT_NE(console, nullptr);
        ASSERT_NE(console->getSoundDevice(), nullptr) << "the disk driver is a device";
    }
    void TearDown() override
    {
        if (getConsole())
            DestroyConsole(getConsole());
        UnregisterClassA("Torvik", nullptr);
    }

    // Plays `clip` once and waits until the mixer has played it out.
    static void playOnce(SoundBuffer* clip)
    {
        IDirectSoundBuffer* buffer = static_cast<SoundBufferImpl*>(clip)->getBuffer(0);
        ASSERT_EQ(clip->play(0), 0);
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        DWORD status = DSBSTATUS_PLAYING;
        while ((status & DSBSTATUS_PLAYING) && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            buffer->GetStatus(&status);
        }
        EXPECT_EQ(status & DSBSTATUS_PLAYING, 0u) << "the clip has ended";
    }

    // Closes the device (the driver then has written everything) and reads the capture.
    std::vector<int16_t> finish()
    {
        DestroyConsole(getConsole());
        console = nullptr;
        std::vector<uint8_t> bytes = testsupport::readFile(captureName);
        std::vector<int16_t> samples(bytes.size() / 2);
        std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
        return samples;
    }

    static size_t firstSound(const std::vector<int16_t>& samples)
    {
        size_t at = 0;
        while (at < samples.size() && samples[at] == 0)
            ++at;
        return at;
    }

    // sox's statistics of the left channel of `frames` stereo frames of the capture from
    // `first` on, read as raw PCM.
    static std::string soxStat(int rate, size_t first, size_t frames)
    {
        std::string out;
        std::string command = "sox -t raw -r " + std::to_string(rate) + " -e signed -b 16 -c 2 " + captureName
            + " -n trim " + std::to_string(first) + "s " + std::to_string(frames) + "s remix 1 stat 2>&1";
        EXPECT_EQ(testsupport::run(command, &out), 0) << out;
        return out;
    }
    static double statValue(const std::string& stat, const std::string& name)
    {
        size_t at = stat.find(name);
        if (at == std::string::npos)
            return NAN;
        return std::stod(stat.substr(stat.find(':', at) + 1));
    }

    Console* console = nullptr;
};

TEST_F(SdlAudio, AClipAtFullVolumeReachesTheDeviceBitExact)
{
    // The device opens at 44.1 kHz 16-bit stereo: a clip in that format is handed over unchanged.
    const int frames = 22050;
    std::vector<int16_t> tone(frames * 2);
    for (int i = 0; i < frames; ++i) {
        tone[2 * i]
            = static_cast<int16_t>(std::lround(20000 * std::sin(2 * M_PI * 1000 * i / 44100.0 + 0.3)));
        tone[2 * i + 1] = static_cast<int16_t>(-tone[2 * i] / 2);
    }
    SoundBuffer* clip = newSoundClip(reinterpret_cast<char*>(tone.data()), frames * 4, 44100, 16, 2, 0, 1);
    ASSERT_NE(clip, nullptr);
    ASSERT_EQ(clip->getLastResult(), 0);
    playOnce(clip);
    clip->release();

    std::vector<int16_t> out = finish();
    size_t first = firstSound(out);
    ASSERT_LE(first + tone.size(), out.size()) << "the whole clip is in the capture";
    EXPECT_EQ(first % 2, 0u) << "the clip starts on a whole frame";
    for (size_t i = 0; i < tone.size(); ++i)
        ASSERT_EQ(out[first + i], tone[i]) << "sample " << i;
    for (size_t i = first + tone.size(); i < out.size(); ++i)
        ASSERT_EQ(out[i], 0) << "silence after the clip, sample " << i;

    if (!testsupport::haveProgram("sox"))
        GTEST_SKIP() << "sox not installed";
    std::string stat = soxStat(44100, first / 2, frames);
    EXPECT_NEAR(statValue(stat, "Maximum amplitude"), 20000.0 / 32768, 0.001) << stat;
    EXPECT_NEAR(statValue(stat, "Rough   frequency"), 1000, 30) << stat;
}

TEST_F(SdlAudio, AResampledClipKeepsItsLevelAndStaysContinuous)
{
    // The output reopened at 22050 Hz stereo, a mono clip at 44.1 kHz: resampled and spread.
    ASSERT_EQ(console->getSoundDevice()->setFormat(22050, 16, 2), 0);
    const int frames = 44100;
    const double amplitude = 16000;
    std::vector<int16_t> tone(frames);
    for (int i = 0; i < frames; ++i)
        tone[i] = static_cast<int16_t>(std::lround(amplitude * std::sin(2 * M_PI * 500 * i / 44100.0 + 0.3)));
    SoundBuffer* clip = newSoundClip(reinterpret_cast<char*>(tone.data()), frames * 2, 44100, 16, 1, 0, 1);
    ASSERT_NE(clip, nullptr);
    playOnce(clip);
    clip->release();

    std::vector<int16_t> out = finish();
    size_t first = firstSound(out);
    ASSERT_LT(first, out.size());
    size_t last = out.size();
    while (last > first && out[last - 1] == 0)
        --last;
    size_t outFrames = (last - first) / 2;
    EXPECT_NEAR(static_cast<double>(outFrames), frames / 2.0, 4) << "one second at the new rate";

    // The largest step of a 500 Hz sine at 22050 Hz is 2 pi 500 / 22050 of its amplitude.
    const double maxStep = amplitude * 2 * M_PI * 500 / 22050 * 1.05 + 2;
    int peak = 0;
    for (size_t f = 0; f < outFrames; ++f) {
        int left = out[first + 2 * f];
        ASSERT_EQ(left, out[first + 2 * f + 1]) << "mono reaches both channels alike, frame " << f;
        peak = std::max(peak, std::abs(left));
        if (f > 0) {
            ASSERT_LE(std::abs(left - out[first + 2 * f - 2]), maxStep) << "a jump at frame " << f;
        }
    }
    EXPECT_NEAR(peak, amplitude, amplitude * 0.01);

    if (!testsupport::haveProgram("sox"))
        GTEST_SKIP() << "sox not installed";
    std::string stat = soxStat(22050, first / 2, outFrames);
    EXPECT_NEAR(statValue(stat, "Maximum amplitude"), amplitude / 32768, 0.01) << stat;
    EXPECT_NEAR(statValue(stat, "RMS     amplitude"), amplitude / std::sqrt(2.0) / 32768, 0.01) << stat;
    EXPECT_NEAR(statValue(stat, "Rough   frequency"), 500, 20) << stat;
}

// A sine in 16-bit stereo, `frames` frames long.
class SineFilter final : public InputFilter {
public:
    explicit SineFilter(size_t frames)
        : frames(frames)
    {
    }
    static int16_t sample(size_t frame)
    {
        return static_cast<int16_t>(
            std::lround(12000 * std::sin(2 * M_PI * 441 * static_cast<double>(frame) / 44100 + 0.2)));
    }
    int read(char* buffer, int size) override
    {
        int16_t* out = reinterpret_cast<int16_t*>(buffer);
        int written = 0;
        for (; written + 4 <= size && next < frames; written += 4, ++next) {
            *out++ = sample(next);
            *out++ = static_cast<int16_t>(-sample(next));
        }
        return written;
    }

private:
    size_t frames;
    size_t next = 0;
};

class SdlPacedAudio : public SdlAudio {
protected:
    void SetUp() override
    {
        // A period of 512 frames at 44.1 kHz lasts 11.6 ms: a write every 12 ms is a sound card.
        setenv("SDL_DISKAUDIODELAY", "12", 1);
        SdlAudio::SetUp();
    }
};

TEST_F(SdlPacedAudio, AStreamKeepsUpWithTheDeviceToItsLastSample)
{
    const size_t frames = 44100;
    SineFilter source(frames);
    SoundBuffer* stream = newSoundStream(&source, 44100, 16, 2, 0);
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(stream->play(0), 0);
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (stream->isPlaying() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(stream->isPlaying(), 0) << "the stream ended by itself";
    stream->release();

    std::vector<int16_t> out = finish();
    size_t first = firstSound(out);
    ASSERT_LE(first + frames * 2, out.size());
    EXPECT_EQ(first % 2, 0u);
    for (size_t f = 0; f < frames; ++f) {
        ASSERT_EQ(out[first + 2 * f], SineFilter::sample(f)) << "frame " << f;
        ASSERT_EQ(out[first + 2 * f + 1], -SineFilter::sample(f)) << "frame " << f;
    }
}

}  // namespace
