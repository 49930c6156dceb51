// The sound device's own operations on the virtual machine: the master volume in hundredths of
// a decibel and the output format, with what the platform refuses passed back unchanged.
#include "SoundFixture.h"

#include <cmath>

using namespace soundtest;

namespace {

using SoundDeviceTest = SoundFixture;

SoundBuffer* levelClip(int16_t level, int frames)
{
    std::vector<int16_t> samples(static_cast<size_t>(frames) * 2, level);
    return newSoundClip(reinterpret_cast<char*>(samples.data()), frames * 4, 44100, 16, 2, 0, 1);
}

TEST_F(SoundDeviceTest, MasterVolumeInHundredthsOfADecibel)
{
    SoundBuffer* clip = levelClip(20000, 4410);
    struct Case {
        long volume;
        double gain;
    } cases[] = {{0, 1.0}, {-600, std::pow(10.0, -0.3)}, {-2000, 0.1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.volume);
        ASSERT_EQ(device->setVolume(c.volume), 0);
        audio::clearCapture();
        clip->play(1);
        audio::render(20);
        std::vector<int16_t> out = audio::capturedSamples();
        ASSERT_FALSE(out.empty());
        EXPECT_NEAR(out[10], 20000 * c.gain, 1.0);
    }
    // Out of the platform's range: its answer comes back, and the volume in force stays.
    EXPECT_NE(device->setVolume(-10001), 0);
    EXPECT_NE(device->setVolume(1), 0);
    audio::clearCapture();
    audio::render(10);
    EXPECT_NEAR(audio::capturedSamples()[10], 2000, 1.0);
    clip->release();
}

TEST_F(SoundDeviceTest, OutputFormatFollowsSetFormat)
{
    ASSERT_EQ(device->setFormat(22050, 8, 1), 0);
    audio::Format now = audio::captureFormat();
    EXPECT_EQ(now.rate, 22050);
    EXPECT_EQ(now.bits, 8);
    EXPECT_EQ(now.channels, 1);
    // A clip in the output's own format arrives byte for byte.
    std::string bytes(2205, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(0x80 + static_cast<int>(40 * std::sin(0.05 * static_cast<double>(i))));
    SoundBuffer* clip = newSoundClip(bytes.data(), static_cast<int>(bytes.size()), 22050, 8, 1, 0, 1);
    clip->play(0);
    audio::render(100);
    std::vector<uint8_t> out = audio::capture();
    ASSERT_EQ(out.size(), bytes.size());
    EXPECT_TRUE(std::equal(out.begin(), out.end(), reinterpret_cast<const uint8_t*>(bytes.data())));
    clip->release();

    for (int bad : {0, 24}) {
        SCOPED_TRACE(bad);
        EXPECT_NE(device->setFormat(bad == 0 ? 0 : 44100, bad == 0 ? 16 : bad, 2), 0);
    }
    EXPECT_EQ(audio::captureFormat().rate, 22050) << "a refused format leaves the output as it was";
}

}  // namespace
