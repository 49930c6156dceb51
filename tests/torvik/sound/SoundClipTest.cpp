// Clips on the virtual machine: copies rotating and overlapping, restarts, releaseWhenDone and its
// race with the caller's release, volume on every copy, the 3D calls and defaults, refusals.
#include "SoundFixture.h"

#include "sound/SoundBufferImpl.h"

using namespace soundtest;

namespace {

// Mono 16-bit at the device's rate, sample i = i + 1 (so overlaps add up visibly).
std::vector<int16_t> ramp(size_t n)
{
    // Values start at 1 so that the first frame differs from silence. Beyond 32767 samples the
    // cast wraps to negative values, which matters little to the one-second clip below, as its
    // samples are not compared.
    std::vector<int16_t> out(n);
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<int16_t>(i + 1);
    return out;
}

SoundBufferImpl* clipOf(std::vector<int16_t> samples, int flags, int copies)
{
    // Mono at the device's own 44100 needs no resampling, so sample i comes out as frame i, at
    // index 2 * i of the stereo capture. `bytes` dies on return, so the clip cannot go on reading
    // from it.
    std::string bytes = samples16(samples);
    return static_cast<SoundBufferImpl*>(
        newSoundClip(bytes.data(), static_cast<int>(bytes.size()), 44100, 16, 1, flags, copies));
}

bool copyPlaying(SoundBufferImpl* clip, int copy)
{
    // Asks one platform buffer directly, where isPlaying() speaks for the clip as a whole. The
    // status starts at 0, so a call that fills nothing in reads as not playing.
    DWORD status = 0;
    clip->getBuffer(copy)->GetStatus(&status);
    return status & DSBSTATUS_PLAYING;
}

using SoundClipTest = SoundFixture;

TEST_F(SoundClipTest, ThreeCopiesRotateOneTwoZeroAndOverlap)
{
    std::vector<int16_t> in = ramp(1000);
    SoundBufferImpl* clip = clipOf(in, 0, 3);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->getLastResult(), 0);
    EXPECT_EQ(audio::liveBuffers(), 3);
    int order[3];
    for (int k = 0; k < 3; ++k) {
        ASSERT_EQ(clip->play(0), 0);
        order[k] = clip->getCurrent();
        // The 100 frames between plays set the copies apart, so each one's share of the sum can be
        // told. At i = 0 the last stretch holds in[200] + in[100] + in[0] = 201 + 101 + 1 = 303.
        audio::renderFrames(100);
    }
    EXPECT_EQ(order[0], 1);
    EXPECT_EQ(order[1], 2);
    EXPECT_EQ(order[2], 0);
    // 300 of the 1000 frames have been rendered, so even the first play has not ended.
    EXPECT_TRUE(copyPlaying(clip, 0) && copyPlaying(clip, 1) && copyPlaying(clip, 2));
    std::vector<int16_t> out = audio::capturedSamples();
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(out[2 * i], in[i]);
        ASSERT_EQ(out[2 * (100 + i)], in[100 + i] + in[i]);
        ASSERT_EQ(out[2 * (200 + i)], in[200 + i] + in[100 + i] + in[i]) << "three plays at once";
    }
    EXPECT_EQ(clip->release(), 0);
}

TEST_F(SoundClipTest, TwoCopiesStartWithCopyOne)
{
    SoundBufferImpl* clip = clipOf(ramp(100), 0, 2);
    clip->play(0);
    EXPECT_EQ(clip->getCurrent(), 1);
    EXPECT_TRUE(copyPlaying(clip, 1));
    EXPECT_FALSE(copyPlaying(clip, 0));
    clip->release();
}

TEST_F(SoundClipTest, PlayingASingleCopyAgainRestartsIt)
{
    std::vector<int16_t> in = ramp(1000);
    SoundBufferImpl* clip = clipOf(in, 0, 1);
    clip->play(0);
    audio::renderFrames(300);
    clip->play(0);
    audio::renderFrames(300);
    std::vector<int16_t> out = audio::capturedSamples();
    for (int i = 0; i < 300; ++i)
        ASSERT_EQ(out[2 * (300 + i)], in[i]) << "from the beginning, alone";
    EXPECT_NE(log().find(" Info: Buffer is playing...."), std::string::npos);
    clip->release();
}

TEST_F(SoundClipTest, ReleaseWhenDonePlaysOnceAndReleasesItselfSoonAfterTheEnd)
{
    std::vector<int16_t> in = ramp(441);  // 10 ms
    SoundBuffer* clip = clipOf(in, 0, 1);
    EXPECT_EQ(clip->releaseWhenDone(), 0);
    // The loop request must give way to releaseWhenDone: a looping clip would never reach an end
    // at which it could release itself.
    ASSERT_EQ(clip->play(1), 0) << "asked to loop";
    EXPECT_NE(log().find(" Info: Creating thread for Clip."), std::string::npos);

    // Time passes but the clip has not been heard to its end: it stays.
    platform::testing::advance(200);
    // The virtual clock lets the watcher's wait run out and the real sleep gives its thread time
    // to act. As nothing was rendered, the play cursor has not moved and the clip must survive.
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    EXPECT_EQ(audio::liveBuffers(), 1);

    // 20 ms are 882 frames, twice the clip, so a second pass of a loop would be heard in the
    // latter half.
    audio::render(20);
    std::vector<int16_t> out = audio::capturedSamples();
    for (size_t i = 0; i < 441; ++i)
        ASSERT_EQ(out[2 * i], in[i]);
    for (size_t i = 441; i < 882; ++i)
        ASSERT_EQ(out[2 * i], 0) << "played once, not looped";
    // The sound has ended but the watcher waits on the virtual clock, so time must move before it
    // looks again. From here on the clip may delete itself at any moment, so `clip` must not be
    // used.
    platform::testing::advance(50);
    EXPECT_TRUE(waitFor([] { return audio::liveBuffers() == 0; })) << "released itself";
}

TEST_F(SoundClipTest, CallersReleaseWhileTheWatcherRunsLeavesTheEndToTheWatcher)
{
    for (int copies : {1, 2}) {
        // One second of sound and nothing rendered before the release, so the clip is certainly
        // still playing when the caller lets go.
        SoundBuffer* clip = clipOf(ramp(44100), 0, copies);
        clip->releaseWhenDone();
        clip->play(0);
        EXPECT_EQ(clip->release(), 0);
        // This cannot race: the watcher sleeps on the virtual clock, which stands still until the
        // advance below.
        EXPECT_EQ(audio::liveBuffers(), copies) << "not deleted under the watcher";
        platform::testing::advance(50);
        EXPECT_TRUE(waitFor([] { return audio::liveBuffers() == 0; }));
        audio::clearCapture();
        audio::render(10);
        for (int16_t s : audio::capturedSamples())
            ASSERT_EQ(s, 0) << "stopped";
    }
}

TEST_F(SoundClipTest, WatcherFollowsTheCopyThatPlays)
{
    // With two copies the first play uses copy 1; the clip must not end while copy 1 sounds.
    SoundBuffer* clip = clipOf(ramp(4410), 0, 2);
    clip->releaseWhenDone();
    clip->play(0);
    // The clip lasts 100 ms and nothing has been rendered. A watcher that asked copy 0, which
    // never started, would take the clip for finished and release it here.
    platform::testing::advance(60);
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    EXPECT_EQ(audio::liveBuffers(), 2);
    audio::render(110);
    platform::testing::advance(50);
    EXPECT_TRUE(waitFor([] { return audio::liveBuffers() == 0; }));
}

TEST_F(SoundClipTest, VolumeReachesEveryCopy)
{
    SoundBufferImpl* clip = clipOf(std::vector<int16_t>(100, 20000), 0, 2);
    // Set while copy 0 is current, yet heard on copy 1, so the volume must have gone to both. -600
    // is -6 dB: 10^(-6/20) = 0.501187, about 10024 of 20000, with 1 allowed for rounding.
    EXPECT_EQ(clip->setVolume(-600), 0);
    clip->play(0);  // copy 1
    audio::renderFrames(10);
    for (size_t i = 0; i < 10; ++i)
        ASSERT_NEAR(audio::capturedSamples()[2 * i], 20000 * 0.501187, 1.0);
    EXPECT_NE(clip->setVolume(5), 0) << "out of range: the platform's answer";
    clip->release();
}

TEST_F(SoundClipTest, ThreeDCallsOnAPlainClipDoNothing)
{
    SoundBufferImpl* clip = clipOf(ramp(100), 1, 1);
    // Bit 1 of the flags asks for 3D and 1 leaves it clear, so there is no 3D buffer. The calls
    // below report success instead of an error, so callers need not know which kind of clip they
    // hold.
    EXPECT_EQ(clip->get3DBuffer(), nullptr);
    EXPECT_EQ(clip->setPosition(100, 0, 0), 0);
    EXPECT_EQ(clip->setDirection(0, 0, 1, 5), 0);
    EXPECT_EQ(clip->enable3D(0), 0);
    EXPECT_EQ(clip->reset3D(1, 2, 3, 4, 5), 0);
    EXPECT_EQ(clip->setLeadTime(7), 0);
    EXPECT_EQ(clip->setUpdateInterval(2), 0);
    // The setters returned 0 but stored nothing: 200 and 30 are the defaults, not the 2 and 7 just
    // passed in.
    EXPECT_EQ(clip->getUpdateInterval(), 200u) << "clips have no update interval";
    EXPECT_EQ(clip->getLeadTime(), 30u);
    clip->release();
}

TEST_F(SoundClipTest, ThreeDDefaultsAndReset3D)
{
    SoundBufferImpl* clip = clipOf(ramp(100), 2, 2);
    IDirectSound3DBuffer* b3d = clip->get3DBuffer();
    ASSERT_NE(b3d, nullptr);
    EXPECT_EQ(audio::applied3D(b3d).mode, DS3DMODE_NORMAL) << "the mode at once";
    // 1.0 is DirectSound's own default distance, which shows that the clip's defaults are deferred
    // and need the listener's commit.
    EXPECT_EQ(audio::applied3D(b3d).minDistance, 1.0f) << "the defaults wait for the commit";
    device->getListener()->CommitDeferredSettings();
    auto expect = [&](float mn, float mx, DWORD in, DWORD out, LONG vol) {
        audio::Buffer3D s = audio::applied3D(b3d);
        EXPECT_EQ(s.minDistance, mn);
        EXPECT_EQ(s.maxDistance, mx);
        EXPECT_EQ(s.insideAngle, in);
        EXPECT_EQ(s.outsideAngle, out);
        EXPECT_EQ(s.outsideVolume, vol);
    };
    expect(15, 5000, 60, 360, -5000);

    EXPECT_EQ(clip->reset3D(2, 100, 30, 90, -1000), 0);
    device->getListener()->CommitDeferredSettings();
    expect(2, 100, 30, 90, -1000);
    // Each refused value falls back to its own default rather than failing the call: -1 becomes
    // 15, 0.5 becomes 5000, 400 becomes 60, the outside angle 10 becomes 360 and the volume 5
    // becomes -5000.
    EXPECT_EQ(clip->reset3D(-1, 0.5f, 400, 10, 5), 0) << "every value out of range";
    device->getListener()->CommitDeferredSettings();
    expect(15, 5000, 60, 360, -5000);

    EXPECT_EQ(clip->setDirection(0, 0, 1, 2), 0);
    EXPECT_EQ(clip->setPosition(1, 2, 3), 0);
    device->getListener()->CommitDeferredSettings();
    audio::Buffer3D s = audio::applied3D(b3d);
    // The last argument of setDirection is a speed, and the velocity points against the direction:
    // (0, 0, 1) at 2 gives -2 on z.
    EXPECT_EQ(s.velocity[2], -2.0f);
    EXPECT_EQ(s.position[1], 2.0f);
    EXPECT_EQ(clip->enable3D(0), 0);
    EXPECT_EQ(audio::applied3D(b3d).mode, DS3DMODE_DISABLE);
    clip->release();
}

TEST_F(SoundClipTest, RefusedFormatsAndCopies)
{
    char data[64] = {};
    // Each case spoils one field of an otherwise good 44100/16/1/1, so a null result can be put
    // down to that field.
    struct Case {
        int rate, bits, channels, copies;
    } cases[] = {{44100, 16, 1, 0}, {44100, 16, 1, -3}, {0, 16, 1, 1}, {44100, 0, 1, 1}, {44100, 16, 0, 1},
        {44100, 24, 1, 1}, {44100, 16, 3, 1}, {-5, 16, 1, 1}, {400000, 16, 1, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(newSoundClip(data, 64, c.rate, c.bits, c.channels, 0, c.copies), nullptr)
            << c.rate << " " << c.bits << " " << c.channels << " " << c.copies;
    EXPECT_EQ(newSoundClip(data, -1, 44100, 16, 1, 0, 1), nullptr);
    EXPECT_EQ(newSoundClip(static_cast<char*>(nullptr), 10, 44100, 16, 1, 0, 1), nullptr);
    device.reset();
    EXPECT_EQ(newSoundClip(data, 64, 44100, 16, 1, 0, 1), nullptr) << "no device";
}

TEST_F(SoundClipTest, APlatformFailureComesBackInTheBuffer)
{
    // SetUp has already built the device, so the next buffer created is the clip's own.
    platform::testing::failNext("IDirectSound::CreateSoundBuffer", DSERR_OUTOFMEMORY);
    SoundBufferImpl* clip = clipOf(ramp(10), 0, 2);
    // A platform failure, unlike a refused argument, still gives an object. It carries the error,
    // hands it back from play() and stop(), and has to be released like any other.
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->getLastResult(), DSERR_OUTOFMEMORY);
    EXPECT_EQ(clip->play(0), DSERR_OUTOFMEMORY);
    EXPECT_EQ(clip->stop(), DSERR_OUTOFMEMORY);
    EXPECT_EQ(clip->isPlaying(), 0) << "play gave up before it started";
    clip->release();
}

TEST_F(SoundClipTest, ACopyThatCouldNotBeMadeIsLeftOut)
{
    // Two copies asked, the duplicate refused: the clip has the one buffer and plays it.
    std::vector<int16_t> in = ramp(200);
    platform::testing::failNext("IDirectSound::DuplicateSoundBuffer", DSERR_OUTOFMEMORY);
    SoundBufferImpl* two = clipOf(in, 0, 2);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->getCopies(), 1);
    EXPECT_EQ(audio::liveBuffers(), 1);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(two->play(0), 0);
        // The rotation runs over the copies that exist, not those asked for; otherwise a play
        // would land on the missing copy 1.
        EXPECT_EQ(two->getCurrent(), 0);
    }
    audio::renderFrames(100);
    std::vector<int16_t> out = audio::capturedSamples();
    ASSERT_GE(out.size(), 200u);
    EXPECT_EQ(out[0], in[0]) << "the one copy sounds, from the start";
    EXPECT_EQ(two->setVolume(-100), 0);
    EXPECT_EQ(two->stop(), 0);
    two->release();

    // Of three copies one refused: the two there are rotate.
    platform::testing::failNext("IDirectSound::DuplicateSoundBuffer", DSERR_OUTOFMEMORY);
    SoundBufferImpl* three = clipOf(in, 0, 3);
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(three->getCopies(), 2);
    int order[3];
    for (int& copy : order) {
        EXPECT_EQ(three->play(0), 0);
        copy = three->getCurrent();
        EXPECT_TRUE(copyPlaying(three, copy));
    }
    // The first duplicate failed and the second took the free index, so the plays go 1, 0, 1 over
    // two copies.
    EXPECT_EQ(order[0], 1);
    EXPECT_EQ(order[1], 0);
    EXPECT_EQ(order[2], 1);
    three->release();

    std::string text = log();
    // The number is DSERR_OUTOFMEMORY (0x8007000E) printed as a signed value. It is logged once
    // for each clip, as each lost one copy.
    EXPECT_EQ(count(text, "-2147024882 Warning: Failed to duplicate Sound Buffer.\n"), 2u);
    EXPECT_EQ(count(text, "-2147024882 Warning: DDERR_OUTOFMEMORY\n"), 2u);
    EXPECT_EQ(count(text, "0 Warning: The clip plays 1 of its 2 copies.\n"), 1u);
    EXPECT_EQ(count(text, "0 Warning: The clip plays 2 of its 3 copies.\n"), 1u);
}

TEST_F(SoundClipTest, CreationAndStopLog)
{
    SoundBufferImpl* clip = clipOf(ramp(10), 0, 1);
    EXPECT_EQ(clip->stop(), 0);
    std::string text = log();
    // Searched as one string, so the two lines must be adjacent and in this order.
    EXPECT_NE(
        text.find(" Info: Created Direct Sound.\n Info: Created Sound Primary Buffer.\n"), std::string::npos);
    EXPECT_EQ(count(text, " Info: Created Sound Buffer.\n"), 1u);
    EXPECT_EQ(count(text, " Info: Attempting to stop play.\n"), 1u);
    EXPECT_EQ(count(text, " Info: Buffer is playing....\n"), 0u) << "not playing, one copy";
    EXPECT_STREQ(clip->getTypeName(), "SoundBuffer");
    clip->release();
}

}  // namespace
