// MIDI music on the virtual machine: the performance set-up and its log lines, the carrier that
// streamMidiFile returns, songs that end by themselves (with their notifications), a stop by the
// caller, the file search, refused files, and rendered output that is sound and the same every
// run. The songs are the MIDI test files of tests/data/midi.
#include "SoundFixture.h"

#include "platform/com.h"
#include "platform/testing/Music.h"
#include "sound/SoundBufferImpl.h"

#include <filesystem>
#include <unistd.h>

using namespace soundtest;

namespace {

namespace fs = std::filesystem;

// COM has to be up for the whole life of the device, because the music performance is made while
// the device is constructed. SetUp and TearDown therefore bracket the base fixture's device with
// CoInitializeEx and CoUninitialize, and a test that calls either itself must leave the pair
// balanced.
class MusicTest : public SoundFixture {
protected:
    // Does not call SoundFixture::SetUp, which would open the device at 44100. The log level comes
    // before open() because the performance set-up writes its lines while the device is
    // constructed.
    void SetUp() override
    {
        CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        setDebugLevel(4);
        open(audio::Format{22050, 16, 2});
    }
    void TearDown() override
    {
        // The base goes first: it checks that no buffer is left and destroys the device while COM
        // is still initialised.
        SoundFixture::TearDown();
        CoUninitialize();
    }

    // A test file copied into the scratch directory under `name`.
    static void place(const std::string& testFile, const std::string& name)
    {
        // The target is relative to the current directory. Loops place one file after another
        // under the same name, which would fail without overwrite_existing.
        fs::copy_file(
            testsupport::testData("midi/jazz-soft/" + testFile), name, fs::copy_options::overwrite_existing);
    }

    // Renders in 100 ms steps (the clock along with it) until `carrier` stops, for at most
    // `limitMs` of sound; what was rendered.
    static uint32_t playToEnd(SoundBuffer* carrier, uint32_t limitMs)
    {
        // The limit is tested before each step, so the result is a multiple of 100 and may mean a
        // timeout as well as an end; callers look at isPlaying() afterwards.
        uint32_t rendered = 0;
        while (carrier->isPlaying() && rendered < limitMs) {
            audio::render(100);
            platform::testing::advance(100);
            rendered += 100;
            // The music thread reads the notifications on its own time.
            waitFor([&] { return !carrier->isPlaying(); }, 5);
        }
        // The last step can render the end of the song before the music thread has handled it, so
        // the thread gets up to two more seconds of real time.
        waitFor([&] { return !carrier->isPlaying(); }, 2000);
        return rendered;
    }

    static uint64_t hashOf(const std::vector<int16_t>& samples)
    {
        // Order counts: each sample is xored in and the whole multiplied, modulo 2^64. The cast to
        // uint16_t keeps a negative sample from being sign-extended into the upper 48 bits.
        uint64_t h = 1469598103934665603ull;
        for (int16_t s : samples)
            h = (h ^ static_cast<uint16_t>(s)) * 1099511628211ull;
        return h;
    }
};

TEST_F(MusicTest, SetUpLogsEachStepAndKeepsThePerformance)
{
    EXPECT_NE(device->getPerformance(), nullptr);
    EXPECT_NE(device->getLoader(), nullptr);
    EXPECT_NE(device->getDirectMusic(), nullptr);
    std::string text = log();
    size_t at = 0;
    for (const char* line : {"Attempting to create music performance.", "Created music performance.",
             "Music performance initialized.", "Set autodownload, attempting to create loader.",
             "Created loader."}) {
        // Each search starts at the previous match, so the lines have to appear in this order and
        // not merely be present.
        size_t found = text.find(line, at);
        ASSERT_NE(found, std::string::npos) << line;
        at = found;
    }
}

TEST_F(MusicTest, WithoutComTheDeviceHasNoMusicAndNoCarrierIsMade)
{
    // SetUp already made a device with COM. It is destroyed before COM goes down, and the new one
    // is then constructed without it.
    device.reset();
    CoUninitialize();
    open(audio::Format{22050, 16, 2});
    EXPECT_EQ(device->getPerformance(), nullptr);
    EXPECT_EQ(device->getLastResult(), 0) << "sound effects still work";
    EXPECT_NE(log().find("failed to create music performance."), std::string::npos);
    place("test-c-major-scale.mid", "song.mid");
    int before = audio::liveBuffers();
    EXPECT_EQ(streamMidiFile("song.mid", 0), nullptr);
    EXPECT_EQ(audio::liveBuffers(), before) << "no carrier was created";
    // Gives TearDown's CoUninitialize a call to balance, as the one above used up SetUp's.
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
}

TEST_F(MusicTest, WithoutASoundfontTheDeviceHasNoMusic)
{
    device.reset();
    unsetenv("TORVIK_SOUNDFONT");
    // Neither the environment variable nor the system list may offer a font. The replaced list
    // matters just while the device is constructed, so it is undone straight after open().
    platform::testing::music::setSystemSoundFonts({"no-such-soundfont.sf2"});
    open(audio::Format{22050, 16, 2});
    platform::testing::music::useSystemSoundFonts();
    EXPECT_EQ(device->getPerformance(), nullptr);
    EXPECT_NE(log().find("failed to create music performance."), std::string::npos);
}

TEST_F(MusicTest, TheCarrierIsAStereoStreamAt22050)
{
    place("test-c-major-scale.mid", "song.mid");
    SoundBuffer* carrier = streamMidiFile("song.mid", 1);
    ASSERT_NE(carrier, nullptr);
    auto* impl = static_cast<SoundBufferImpl*>(carrier);
    // 22050 frames of 4 bytes are 88200 bytes a second, so the ring holds two seconds.
    EXPECT_EQ(impl->getBufferBytes(), 176400u);
    EXPECT_EQ(impl->getFormat().nSamplesPerSec, 22050u);
    EXPECT_EQ(impl->getFormat().nChannels, 2);
    EXPECT_EQ(impl->get3DBuffer(), nullptr) << "bit 0 of the flags is cleared, so no 3D";
    EXPECT_EQ(carrier->isPlaying(), 0);
    EXPECT_EQ(carrier->release(), 0);
}

TEST_F(MusicTest, ASongPlaysToItsEndAndStopsTheCarrierByItself)
{
    place("test-c-major-scale.mid", "song.mid");
    SoundBuffer* carrier = streamMidiFile("song.mid", 0);
    ASSERT_NE(carrier, nullptr);
    audio::clearCapture();
    ASSERT_EQ(carrier->play(0), 0);
    uint32_t rendered = playToEnd(carrier, 20000);
    EXPECT_EQ(carrier->isPlaying(), 0) << "the song ended by itself";
    // Eight quarter notes at 120 beats a minute: four seconds.
    EXPECT_GE(rendered, 3900u);
    // Steps of 100 ms and the music thread's delay make the end inexact, hence a range: one step
    // of slack below four seconds, ten above.
    EXPECT_LE(rendered, 5000u);
    std::vector<int16_t> samples = audio::capturedSamples();
    size_t loud = std::count_if(samples.begin(), samples.end(), [](int16_t s) { return std::abs(s) > 300; });
    EXPECT_GT(loud, samples.size() / 10) << "the scale is heard";

    // The thread logs its end after its own stop has waited for it.
    EXPECT_TRUE(waitFor([] { return log().find("Music Ended.") != std::string::npos; }));
    std::string text = log();
    EXPECT_NE(text.find("Creating thread for music."), std::string::npos);
    // Notification 1 belongs to an end by itself: a song stopped by the caller must not log it, as
    // StopEndsTheMusicThreadGracefully checks.
    EXPECT_NE(text.find("Music Notification: 0"), std::string::npos);
    EXPECT_NE(text.find("Music Notification: 1"), std::string::npos);
    EXPECT_EQ(text.find("Music ends manually."), std::string::npos);
    EXPECT_NE(text.find("Timed out waiting for streaming thread."), std::string::npos)
        << "the thread's own stop waits for itself";
    EXPECT_EQ(carrier->release(), 0);
}

TEST_F(MusicTest, StopEndsTheMusicThreadGracefully)
{
    place("test-silence-end-of-track.mid", "song.mid");
    SoundBuffer* carrier = streamMidiFile("song.mid", 0);
    ASSERT_NE(carrier, nullptr);
    ASSERT_EQ(carrier->play(0), 0);
    audio::render(200);
    EXPECT_EQ(carrier->isPlaying(), 1) << "five seconds of silence still to go";
    EXPECT_EQ(carrier->stop(), 0);
    // Read without waitFor: stop() returns after the thread has ended, so its last lines must
    // already be there.
    std::string text = log();
    EXPECT_NE(text.find("Music ends manually."), std::string::npos);
    EXPECT_NE(text.find("Music Ended."), std::string::npos);
    EXPECT_NE(text.find("Thread ended gracefully."), std::string::npos);
    EXPECT_EQ(text.find("Music Notification: 1"), std::string::npos);
    // Played again, it starts from its beginning.
    ASSERT_EQ(carrier->play(0), 0);
    EXPECT_EQ(carrier->isPlaying(), 1);
    EXPECT_EQ(carrier->release(), 0);
}

TEST_F(MusicTest, RenderingIsTheSameEveryRun)
{
    place("test-multichannel-chords-1.mid", "song.mid");
    std::vector<uint64_t> hashes;
    for (int run = 0; run < 2; ++run) {
        SoundBuffer* carrier = streamMidiFile("song.mid", 0);
        ASSERT_NE(carrier, nullptr);
        audio::clearCapture();
        ASSERT_EQ(carrier->play(0), 0);
        for (int i = 0; i < 10; ++i)
            audio::render(100);
        std::vector<int16_t> samples = audio::capturedSamples();
        ASSERT_EQ(samples.size(), 22050u * 2);
        // Without this, two silent runs would hash alike and pass.
        EXPECT_TRUE(std::any_of(samples.begin(), samples.end(), [](int16_t s) { return s != 0; }));
        hashes.push_back(hashOf(samples));
        EXPECT_EQ(carrier->release(), 0);
    }
    EXPECT_EQ(hashes[0], hashes[1]);
}

TEST_F(MusicTest, ANameIsSearchedWhereTheDeviceWasMadeThenTakenAsAPath)
{
    place("test-c-major-scale.mid", "song.mid");
    fs::create_directory("elsewhere");
    fs::path home = fs::current_path();
    ASSERT_EQ(chdir("elsewhere"), 0);
    SoundBuffer* byName = streamMidiFile("song.mid", 0);
    // EXPECT, not ASSERT: leaving the test here would keep the process in the wrong directory for
    // whatever runs next.
    EXPECT_NE(byName, nullptr) << "found in the directory of the time the device was made";
    SoundBuffer* byPath = streamMidiFile((home / "song.mid").string().c_str(), 0);
    EXPECT_NE(byPath, nullptr);
    EXPECT_EQ(streamMidiFile("missing.mid", 0), nullptr);
    ASSERT_EQ(chdir(home.string().c_str()), 0);
    if (byName)
        byName->release();
    if (byPath)
        byPath->release();
}

TEST_F(MusicTest, FilesThatAreNoValidMidiGiveNull)
{
    const char* refused[] = {"test-empty-file.mid", "test-not-a-midi-file.mid", "test-2-tracks-type-0.mid",
        "test-corrupt-file-extra-byte.mid", "test-corrupt-file-missing-byte.mid",
        "test-illegal-message-all.mid", "test-running-status-metaevent.mid", "test-running-status-sysex.mid"};
    for (const char* file : refused) {
        place(file, "bad.mid");
        EXPECT_EQ(streamMidiFile("bad.mid", 0), nullptr) << file;
    }
    EXPECT_EQ(streamMidiFile(std::string(300, 'a').c_str(), 0), nullptr) << "a name longer than the record";
    // A refusal returns null, so the caller has nothing to release; a carrier left over from a
    // rejected file would show up in this count.
    EXPECT_EQ(audio::liveBuffers(), 0) << "every refused carrier was released";
}

TEST_F(MusicTest, EveryValidTestFilePlaysAndEndsByItself)
{
    const char* songs[] = {"test-empty.mid", "test-2-tracks-type-1.mid", "test-2-tracks-type-2.mid",
        "test-karaoke-kar.mid", "test-non-midi-track.mid", "test-sysex-7e-09-01-gm1-enable.mid",
        "test-vlq-2-byte.mid", "test-smpte-offset.mid", "test-control-40-damper.mid"};
    for (const char* file : songs) {
        place(file, "song.mid");
        SoundBuffer* carrier = streamMidiFile("song.mid", 0);
        ASSERT_NE(carrier, nullptr) << file;
        ASSERT_EQ(carrier->play(0), 0) << file;
        // The limit is a minute of sound per file; a song still playing by then fails the check
        // below.
        playToEnd(carrier, 60000);
        EXPECT_EQ(carrier->isPlaying(), 0) << file << " ended by itself";
        EXPECT_EQ(carrier->release(), 0);
    }
}

}  // namespace
