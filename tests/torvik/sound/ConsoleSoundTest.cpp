// The console's sound step on the virtual machine: the console makes the sound device for its
// window and the factories make buffers on it; a machine without an audio device, or a device
// that fails half-way, leaves a working console without sound (and nothing of the device open);
// the console closes the device when it is destroyed. Once a console has been destroyed, release
// deletes nothing more in that process, so these tests want CTest's process per test.
#include "SoundFixture.h"
#include "TestSupport.h"
#include "platform/testing.h"
#include "torvik/Console.h"
#include "torvik/Report.h"
#include "torvik/ResourceStream.h"
#include "torvik/SoundBuffer.h"
#include "torvik/SoundDevice.h"

#include <gtest/gtest.h>
#include <sstream>
#include <string>

namespace {

namespace audio = platform::testing::audio;

LRESULT accepting(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(window, message, wParam, lParam);
}

class ConsoleSound : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::testing::useVirtualMachine();
        platform::testing::resetDisplay();
        platform::testing::clearFaults();
        platform::testing::setDesktop(1600, 1200, 16);
        audio::setDevice(audio::Format{44100, 16, 2});
        setDebugLevel(4);
    }
    void TearDown() override
    {
        if (getConsole())
            DestroyConsole(getConsole());
        UnregisterClassA("Torvik", nullptr);
        platform::testing::clearFaults();
        platform::testing::resetDisplay();
        audio::setDevice(audio::Format{44100, 16, 2});
        setDebugLevel(0);
    }

    static Console* open()
    {
        return newConsole(nullptr, SW_SHOW, 320, 240, 0, reinterpret_cast<void*>(&accepting), 0);
    }

    // Every sound factory refuses when the console has no sound device.
    static void expectNoFactory()
    {
        char silence[400] = {};
        EXPECT_EQ(newSoundClip(silence, sizeof silence, 22050, 16, 2, 0, 1), nullptr);
        std::istringstream in(std::string(400, '\0'));
        EXPECT_EQ(newSoundClip(&in, 400, 22050, 16, 2, 0, 1), nullptr);
        EXPECT_EQ(loadWaveFile("missing.wav", 0, 1), nullptr);
        EXPECT_EQ(newSoundStream(static_cast<ResourceStream*>(nullptr), &in, 22050, 16, 2, 0), nullptr);
    }
};

TEST_F(ConsoleSound, AConsoleHasASoundDeviceThatTheFactoriesUse)
{
    Console* console = open();
    ASSERT_NE(console, nullptr);
    SoundDevice* device = console->getSoundDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->getLastResult(), 0);
    std::string log = testsupport::readText("torvik.log");
    EXPECT_NE(log.find(" Info: Created Direct Sound.\n"), std::string::npos);
    EXPECT_NE(log.find(" Info: Created Sound Primary Buffer.\n"), std::string::npos);

    char tone[400];
    for (size_t i = 0; i < sizeof tone; ++i)
        tone[i] = static_cast<char>(i % 2 ? 0x10 : 0);  // 16-bit 4096, both channels
    SoundBuffer* clip = newSoundClip(tone, sizeof tone, 44100, 16, 2, 0, 1);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->play(0), 0);
    ASSERT_TRUE(audio::render(10));
    std::vector<int16_t> out = audio::capturedSamples();
    ASSERT_GE(out.size(), 200u);
    EXPECT_EQ(out[0], 4096) << "the clip sounds on the console's device";
    EXPECT_EQ(out[199], 4096);
    clip->release();
}

TEST_F(ConsoleSound, WithoutAnAudioDeviceTheConsoleRunsWithoutSound)
{
    audio::setDevice(audio::Format{44100, 16, 2}, false);
    Console* console = open();
    ASSERT_NE(console, nullptr) << "the console is made all the same";
    EXPECT_EQ(console->getResult(), 0);
    EXPECT_EQ(console->getSoundDevice(), nullptr);
    EXPECT_NE(console->getWindow(), nullptr);
    expectNoFactory();
}

TEST_F(ConsoleSound, ADeviceThatFailsHalfWayIsDestroyedAgain)
{
    // Each step in turn: the device is dropped, and what it had made so far is released with
    // it, so the audio device is closed again.
    for (const char* step :
        {"DirectSoundCreate", "IDirectSound::SetCooperativeLevel", "IDirectSound::GetCaps",
            "IDirectSound::CreateSoundBuffer", "IDirectSoundBuffer::QueryInterface"}) {
        SCOPED_TRACE(step);
        platform::testing::failNext(step, DSERR_GENERIC);
        Console* console = open();
        ASSERT_NE(console, nullptr);
        EXPECT_EQ(console->getSoundDevice(), nullptr);
        EXPECT_FALSE(audio::render(10)) << "no audio device left open";
        expectNoFactory();
        DestroyConsole(console);
        UnregisterClassA("Torvik", nullptr);
    }
}

TEST_F(ConsoleSound, DestroyingTheConsoleClosesTheDevice)
{
    Console* console = open();
    ASSERT_NE(console, nullptr);
    ASSERT_NE(console->getSoundDevice(), nullptr);
    ASSERT_TRUE(audio::render(10));
    DestroyConsole(console);
    EXPECT_FALSE(audio::render(10)) << "the device went with the console";
    expectNoFactory();

    // A new console opens the device again.
    console = open();
    ASSERT_NE(console, nullptr);
    EXPECT_NE(console->getSoundDevice(), nullptr);
    EXPECT_TRUE(audio::render(10));
}

TEST_F(ConsoleSound, SoundsLeftPlayingFallSilentWithTheConsole)
{
    // Objects never released stay allocated once the console is gone; these statics keep them
    // (and the stream's source) reachable to the end.
    static soundtest::PatternFilter source([](size_t) { return std::make_pair<int16_t, int16_t>(700, 700); });
    static SoundBuffer* stream = nullptr;
    static SoundBuffer* clip = nullptr;
    ASSERT_NE(open(), nullptr);
    stream = newSoundStream(&source, 44100, 16, 2, 0);
    char tone[4000];
    for (size_t i = 0; i < sizeof tone; ++i)
        tone[i] = static_cast<char>(i % 2 ? 0x02 : 0);  // 16-bit 512
    clip = newSoundClip(tone, sizeof tone, 44100, 16, 2, 0, 1);
    ASSERT_NE(stream, nullptr);
    ASSERT_NE(clip, nullptr);
    uint64_t unlocks = audio::unlockCount();
    stream->play(0);
    clip->play(1);
    ASSERT_TRUE(soundtest::waitFor([&] { return audio::unlockCount() >= unlocks + 2; }));
    audio::render(50);
    EXPECT_EQ(audio::capturedSamples().back(), 700 + 512);

    DestroyConsole(getConsole());
    audio::clearCapture();
    audio::render(50);
    for (int16_t s : audio::capturedSamples())
        ASSERT_EQ(s, 0) << "silent once the console's sound device is gone";
    // The stream's thread finds its buffer gone (at its next look at the cursors, or at the
    // unlock of a pass under way) and ends instead of waiting for a cursor that no longer moves.
    platform::testing::advance(200);
    ASSERT_TRUE(soundtest::waitFor([] {
        std::string log = testsupport::readText("torvik.log");
        return log.find(" Error: Could not read the stream's position\n") != std::string::npos
            || log.find(" Error: Could not Unlock buffer\n") != std::string::npos;
    }));
    size_t reads = source.reads();
    platform::testing::advance(400);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(source.reads(), reads);
    // The stream stays allocated; stopping it closes the ended thread's handle.
    EXPECT_EQ(stream->stop(), 0);
}

}  // namespace
