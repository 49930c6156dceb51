// Streams on the virtual machine: the buffer size rule, chunk and lead, whole blocks, short
// reads, an empty source, stop waking the thread, a stream that ends by itself (its log lines
// and its last bytes), settings at the next play, and a sine that stays continuous across
// refills and the ring's wrap.
#include "SoundFixture.h"

#include "sound/SoundBufferImpl.h"
#include "sound/SoundFormat.h"

#include <cmath>

using namespace soundtest;

namespace {

using SoundStreamTest = SoundFixture;

SoundBufferImpl* asImpl(SoundBuffer* b) { return static_cast<SoundBufferImpl*>(b); }

// Plays a stream and waits until its thread has written its first pass (the start's silencing
// is one Unlock, the pass another).
void start(SoundBuffer* stream)
{
    // Taken before play(), because both writes may be done by the time it returns. The count is
    // for the whole audio device, so no other stream may be writing. A failed ASSERT leaves just
    // this helper, not the calling test.
    uint64_t before = audio::unlockCount();
    ASSERT_EQ(stream->play(0), 0);
    ASSERT_TRUE(waitFor([&] { return audio::unlockCount() >= before + 2; }));
}

// Renders `ms` and moves the clock on by as much, then waits until the stream thread has
// written once more.
void step(uint32_t ms)
{
    // Taken before time moves, as the thread may write as soon as the clock does. A timeout is
    // ignored on purpose: a stream that has ended writes no more, and the caller's own checks
    // decide.
    uint64_t before = audio::unlockCount();
    audio::render(ms);
    platform::testing::advance(ms);
    waitFor([&] { return audio::unlockCount() > before; }, 2000);
}

// A plain TEST, as these functions are pure and need no device.
TEST(SoundFormatRules, BufferSizeRule)
{
    // The size is a whole number of seconds in each case here: one at 44100 stereo (44100 * 4 =
    // 176400), two at 22050 stereo (2 * 88200) and four at 11025 8-bit mono (4 * 11025 = 44100).
    struct Case {
        int rate, bits, channels;
        DWORD bytes;
    } cases[] = {{44100, 16, 2, 176400}, {22050, 16, 2, 176400}, {22050, 8, 1, 44100}, {11025, 8, 1, 44100},
        // Halving alone would leave 6000 and 1000 bytes: doubled back to a second.
        {48000, 16, 2, 192000}, {8000, 16, 1, 16000}, {32000, 16, 2, 128000}};
    for (const Case& c : cases)
        EXPECT_EQ(streamBufferBytes(c.rate, c.bits, c.channels), c.bytes)
            << c.rate << "/" << c.bits << "/" << c.channels;
    // For a clip, bit 0 drops the software location and bit 1 adds the 3D pair of flags. A stream
    // given both bits keeps the software location, and it never carries DSBCAPS_STATIC here since
    // its ring is rewritten.
    EXPECT_EQ(clipBufferFlags(0), DSBCAPS_LOCSOFTWARE | DSBCAPS_STATIC);
    EXPECT_EQ(clipBufferFlags(1), DSBCAPS_STATIC);
    EXPECT_EQ(clipBufferFlags(2),
        DSBCAPS_CTRL3D | DSBCAPS_MUTE3DATMAXDISTANCE | DSBCAPS_LOCSOFTWARE | DSBCAPS_STATIC);
    EXPECT_EQ(streamBufferFlags(3), DSBCAPS_CTRL3D | DSBCAPS_MUTE3DATMAXDISTANCE | DSBCAPS_LOCSOFTWARE);
    WAVEFORMATEX f = pcmFormat(22050, 16, 2);
    EXPECT_EQ(f.nBlockAlign, 4);
    EXPECT_EQ(f.nAvgBytesPerSec, 88200u);
}

TEST_F(SoundStreamTest, ChunkLeadAndWholeBlocksAt22050Stereo)
{
    open(audio::Format{22050, 16, 2});
    // The source lives on the test's stack while the stream's thread reads from it, so the stream
    // has to be released before the test returns.
    PatternFilter source([](size_t) { return std::make_pair<int16_t, int16_t>(1000, -1000); });
    SoundBufferImpl* stream = asImpl(newSoundStream(&source, 22050, 16, 2, 0));
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->getBufferBytes(), 176400u);
    start(stream);
    // 200 ms of 88200 bytes a second are 17640.
    EXPECT_EQ(source.asked()[0], 17640) << "one chunk of 200 ms";
    // The mask is ~(4 - 1); anding a byte count with it cuts the count down to whole frames.
    EXPECT_NE(log().find(" Info: Block=4  Mask=fffffffc\n"), std::string::npos);
    // 130 ms are 2866.5 frames at 22050, so the steps do not fall on chunk borders and the
    // rounding to blocks gets exercised.
    for (int k = 0; k < 6; ++k)
        step(130);
    for (int n : source.asked())
        EXPECT_EQ(n % 4, 0) << "whole blocks only";
    // The sound starts a lead (2646 bytes, cut to whole frames) after the write cursor, and
    // every frame keeps its channels.
    std::vector<int16_t> out = audio::capturedSamples();
    size_t first = 0;
    while (first < out.size() && out[first] == 0)
        ++first;
    ASSERT_LT(first, out.size());
    // An even index is a left sample; an odd one would mean that the channels had slipped.
    EXPECT_EQ(first % 2, 0u);
    // The 30 ms lead is 2646 bytes, or 661 whole frames. If the thread's first pass runs after
    // Play, the write cursor is already 10 ms (220 frames) ahead, so both starts are right.
    EXPECT_TRUE(first / 2 == 661 || first / 2 == 661 + 220) << first / 2;
    for (size_t i = first; i + 1 < out.size(); i += 2) {
        ASSERT_EQ(out[i], 1000) << i;
        ASSERT_EQ(out[i + 1], -1000) << i;
    }
    stream->release();
}

TEST_F(SoundStreamTest, ShortReadsLeaveTheRestSilentAndAdvanceByWhatCame)
{
    open(audio::Format{22050, 16, 2});
    // The cap gives at most 1000 bytes per read, far below the chunk asked for, without the source
    // being at its end.
    PatternFilter source([](size_t) { return std::make_pair<int16_t, int16_t>(500, 500); }, -1, 1000);
    SoundBuffer* stream = newSoundStream(&source, 22050, 16, 2, 0);
    start(stream);
    audio::render(100);
    std::vector<int16_t> out = audio::capturedSamples();
    size_t loud = 0;
    for (size_t i = 0; i < out.size(); i += 2)
        loud += out[i] != 0;
    // 1000 bytes are 250 frames; the loop counts the left channel alone.
    EXPECT_EQ(loud, 250u) << "1000 bytes of sound, the rest of the region silent";
    EXPECT_EQ(source.reads(), 1u) << "part 2 is not read after a short part 1";
    step(50);
    std::vector<int> asked = source.asked();
    ASSERT_GE(asked.size(), 2u);
    // The cursor moved 150 ms (3307 frames; plus the write cursor's 10 ms, 880 bytes, when the
    // first pass ran before the Play); the next pass starts where the sound ended.
    int expected = (3307 * 4 + 17640 + 2646 - 2644 - 1000) & ~3;
    EXPECT_TRUE(asked[1] == expected || asked[1] == expected + 880) << asked[1];
    stream->release();
}

TEST_F(SoundStreamTest, AnEmptySourceEndsTheStreamByItself)
{
    // With a total of 0 the first read returns 0, which the stream takes as the end.
    PatternFilter source([](size_t) { return std::make_pair<int16_t, int16_t>(0, 0); }, 0);
    SoundBuffer* stream = newSoundStream(&source, 44100, 16, 2, 0);
    stream->play(0);
    ASSERT_TRUE(waitFor([] { return log().find("Reached the end of the stream.") != std::string::npos; }));
    EXPECT_EQ(stream->isPlaying(), 1) << "until the play cursor has passed the start";
    // 100 ms carry the play cursor well past the 30 ms lead at which the empty sound would have
    // begun.
    audio::render(100);
    ASSERT_TRUE(waitFor([&] { return stream->isPlaying() == 0; }));
    ASSERT_TRUE(waitFor([] { return log().find("Closing thread's handle.") != std::string::npos; }));
    std::string text = log();
    // Nothing read of the 35280 asked for, which is 200 ms at 176400 bytes a second. Each search
    // starts at the previous match, so the order is checked as well.
    size_t end = text.find(" Info: Reached the end of the stream. (0/35280)\n");
    size_t notDone = text.find(" Info: Thread not done.  Closing.\n", end);
    // The streaming thread stops its own stream here, so its wait for itself has to time out. A
    // stop by the caller logs a graceful end instead, as StopWakesTheThreadAtOnce shows.
    size_t timedOut = text.find(" Info: Timed out waiting for streaming thread.\n", notDone);
    size_t closing = text.find(" Info: Closing thread's handle.\n", timedOut);
    EXPECT_NE(end, std::string::npos);
    EXPECT_NE(notDone, std::string::npos);
    EXPECT_NE(timedOut, std::string::npos);
    EXPECT_NE(closing, std::string::npos);
    stream->release();
}

TEST_F(SoundStreamTest, StopWakesTheThreadAtOnce)
{
    PatternFilter source([](size_t i) { return std::make_pair<int16_t, int16_t>(int16_t(i), int16_t(i)); });
    SoundBuffer* stream = newSoundStream(&source, 44100, 16, 2, 0);
    stream->play(0);
    ASSERT_TRUE(waitFor([&] { return source.reads() >= 1; }));
    // The virtual clock is not moved in this test, so the thread's timed wait cannot run out. A
    // graceful end therefore proves that stop() woke it.
    EXPECT_EQ(stream->stop(), 0);
    EXPECT_EQ(stream->isPlaying(), 0);
    std::string text = log();
    EXPECT_NE(text.find(" Info: Creating streaming thread.\n"), std::string::npos);
    EXPECT_NE(text.find(" Info: Thread Handle still open.\n Info: Thread not done.  Closing.\n"
                        " Info: Thread ended gracefully.\n Info: Closing thread's handle.\n"),
        std::string::npos);
    stream->release();
}

TEST_F(SoundStreamTest, AStreamPlaysItsSourceToTheLastByte)
{
    open(audio::Format{22050, 16, 2});
    // 44112 bytes are two and a half chunks of 17640, so the end falls inside a chunk, and the
    // extra three frames keep it off a round position.
    const long long total = 22050 * 4 / 2 + 12;  // half a second and three frames
    // No frame is zero, so the first non-zero sample in the capture is frame 0. Every frame
    // differs from the next, which makes a lost or repeated one visible; 11028 frames stay within
    // int16_t.
    PatternFilter source(
        [](size_t i) { return std::make_pair(int16_t(i + 1), int16_t(-int(i) - 1)); }, total);
    SoundBuffer* stream = newSoundStream(&source, 22050, 16, 2, 0);
    start(stream);
    // Eight steps bound the loop for a stream that never ends; half a second of sound and the lead
    // need about six.
    for (int k = 0; k < 8 && stream->isPlaying(); ++k) {
        audio::render(100);
        platform::testing::advance(100);
        waitFor([&] { return !stream->isPlaying(); }, 300);
    }
    ASSERT_TRUE(waitFor([&] { return stream->isPlaying() == 0; }));
    std::vector<int16_t> out = audio::capturedSamples();
    size_t first = 0;
    while (first < out.size() && out[first] == 0)
        ++first;
    const size_t frames = static_cast<size_t>(total / 4);
    ASSERT_LE(first + frames * 2, out.size());
    for (size_t i = 0; i < frames; ++i) {
        ASSERT_EQ(out[first + 2 * i], int16_t(i + 1)) << i;
        ASSERT_EQ(out[first + 2 * i + 1], int16_t(-int(i) - 1)) << i;
    }
    stream->release();
}

TEST_F(SoundStreamTest, UpdateIntervalBoundsAndSettingsAtTheNextPlay)
{
    PatternFilter source([](size_t) { return std::make_pair<int16_t, int16_t>(1, 1); });
    SoundBufferImpl* stream = asImpl(newSoundStream(&source, 22050, 16, 2, 0));  // 2 s ring
    stream->setUpdateInterval(2);
    // Out-of-range intervals are clamped rather than refused: 5 ms is the floor, and the ceiling
    // follows from the ring's length.
    EXPECT_EQ(stream->getUpdateInterval(), 5u);
    stream->setUpdateInterval(60000);
    EXPECT_EQ(stream->getUpdateInterval(), 500u) << "a quarter of two seconds";
    stream->setUpdateInterval(200);

    start(stream);
    // Changed while the thread runs, these must wait for the next start. With the new chunk and no
    // lead, the next pass would aim at 1764 + 4410 = 6174, long since written, and would have
    // nothing to ask for.
    stream->setUpdateInterval(50);
    stream->setLeadTime(0);
    EXPECT_EQ(stream->play(0), 0) << "a playing stream goes on";
    step(20);
    EXPECT_EQ(source.asked()[0], 17640);
    // 20 ms moved (plus the write cursor's 10 ms when the first pass ran before the Play).
    int second = source.asked()[1];
    EXPECT_TRUE(second == 1764 || second == 1764 + 884)
        << second << ": the running thread keeps its chunk and lead";
    stream->stop();
    // Counted after stop() has ended the thread, so `before` is also the index of the first
    // request of the new play.
    size_t before = source.reads();
    stream->play(0);
    ASSERT_TRUE(waitFor([&] { return source.reads() > before; }));
    // 50 ms are 4410 bytes, which the block mask cuts to 4408.
    EXPECT_EQ(source.asked()[before], 4410 & ~3) << "50 ms from the next play on, in whole blocks";
    stream->release();
}

TEST_F(SoundStreamTest, ASineStaysContinuousAcrossRefillsAndTheWrap)
{
    // One period is about 169 frames and does not divide the ring, so a skipped or repeated
    // stretch breaks the curve. The phase of 0.5 makes frame 0 non-zero (about 5753), which the
    // search for the start relies on.
    auto sine = [](size_t i) {
        int16_t s
            = static_cast<int16_t>(std::lround(12000 * std::sin(0.0371 * static_cast<double>(i) + 0.5)));
        return std::make_pair(s, static_cast<int16_t>(-s));
    };
    PatternFilter source(sine);
    SoundBuffer* stream = newSoundStream(&source, 44100, 16, 2, 0);  // a one-second ring
    start(stream);
    for (int k = 0; k < 16; ++k)  // 3.2 s: the ring wraps three times
        step(200);
    std::vector<int16_t> out = audio::capturedSamples();
    size_t first = 0;
    while (first < out.size() && out[first] == 0)
        ++first;
    ASSERT_LT(first, 44100u);
    size_t frames = (out.size() - first) / 2;
    // 3.2 s were rendered and the lead takes a few hundredths of that, so more than three seconds
    // of sound must be left to compare.
    EXPECT_GT(frames, 3u * 44100);
    for (size_t i = 0; i < frames; ++i) {
        // Compared by frame number, so a single frame dropped or doubled anywhere makes all that
        // follows fail, not just the seam.
        ASSERT_EQ(out[first + 2 * i], sine(i).first) << "frame " << i;
        ASSERT_EQ(out[first + 2 * i + 1], sine(i).second) << "frame " << i;
    }
    EXPECT_TRUE(audio::writeCaptureWav("stream.wav"));
    // An outside opinion on the written file, skipped where sox is not installed. The stat effect
    // reports on stderr, hence the redirection before grep.
    if (testsupport::haveProgram("sox")) {
        std::string rate, channels, info;
        ASSERT_EQ(testsupport::run("sox --i -r stream.wav", &rate), 0);
        EXPECT_EQ(std::stoi(rate), 44100);
        ASSERT_EQ(testsupport::run("sox --i -c stream.wav", &channels), 0);
        EXPECT_EQ(std::stoi(channels), 2);
        ASSERT_EQ(testsupport::run("sox stream.wav -n stat 2>&1 | grep 'Maximum amplitude'", &info), 0);
        EXPECT_NEAR(std::stod(info.substr(info.find(':') + 1)), 12000.0 / 32768, 0.01);
    }
    stream->release();
}

TEST_F(SoundStreamTest, InputStreamsAndWaveMembers)
{
    // MemoryArchive deletes itself in release(), and this one is on the stack, so it must be lent
    // to the stream and never released.
    MemoryArchive archive;
    std::vector<int16_t> samples(2000);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(i * 7 + 3);
    // The header promises far more data than the 4000 bytes there are; the stream has to end with
    // the member, not wait for the rest.
    archive.members["tune.wav"] = wave(36 + 4000, 1, 44100, 16, 99999999, samples16(samples));
    SoundBuffer* stream = streamWaveFile(&archive, "tune.wav", 1);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(archive.opened, 1);
    start(stream);
    for (int k = 0; k < 6 && stream->isPlaying(); ++k) {
        audio::render(100);
        platform::testing::advance(100);
        waitFor([&] { return !stream->isPlaying(); }, 300);
    }
    EXPECT_TRUE(waitFor([&] { return stream->isPlaying() == 0; })) << "played until the member ended";
    std::vector<int16_t> out = audio::capturedSamples();
    size_t first = 0;
    while (first < out.size() && out[first] == 0)
        ++first;
    // 2000 mono samples come out on two channels, so they take 4000 places in the capture.
    ASSERT_LE(first + 4000, out.size());
    for (size_t i = 0; i < 2000; ++i)
        ASSERT_EQ(out[first + 2 * i], samples[i]);
    stream->release();
    EXPECT_EQ(archive.closed, 1) << "the member went back to its archive";

    EXPECT_EQ(streamWaveFile(&archive, "missing.wav", 0), nullptr);
    EXPECT_EQ(streamWaveFile(nullptr, "tune.wav", 0), nullptr) << "no default archive";
    // Four bytes are too few for a header. The member is opened before that is noticed, so it must
    // be closed on the way out; a missing name is never opened and does not count.
    archive.members["short.wav"] = "RIFF";
    EXPECT_EQ(streamWaveFile(&archive, "short.wav", 0), nullptr);
    EXPECT_EQ(archive.closed, archive.opened) << "refused members are closed again";
    EXPECT_EQ(newSoundStream(&archive, nullptr, 0, 16, 2, 0), nullptr) << "rate 0 is refused";
}

}  // namespace

namespace {

// Rates whose byte rate holds many factors of two: the halving rule alone would leave a ring of
// a few tens of milliseconds, far shorter than one refill interval.
TEST_F(SoundStreamTest, StreamsAtEvenRatesStayContinuous)
{
    for (int rate : {48000, 32000, 16000}) {
        SCOPED_TRACE(rate);
        // The device takes the stream's own rate so that no resampling blurs the comparison. This
        // replaces the device, so the stream of the round before must already be released.
        open(audio::Format{rate, 16, 2});
        auto sine = [](size_t i) {
            int16_t s
                = static_cast<int16_t>(std::lround(9000 * std::sin(0.0217 * static_cast<double>(i) + 0.4)));
            // A third of the left channel rather than a copy of it, so swapped channels would be
            // noticed.
            return std::make_pair(s, static_cast<int16_t>(s / 3));
        };
        PatternFilter source(sine);
        SoundBufferImpl* stream = asImpl(newSoundStream(&source, rate, 16, 2, 0));
        ASSERT_NE(stream, nullptr);
        EXPECT_GE(stream->getBufferBytes(), static_cast<DWORD>(rate * 4)) << "at least a second of sound";
        EXPECT_EQ(stream->getBufferBytes() % 16, 0u) << "whole groups of four frames";
        start(stream);
        // Two seconds on a ring of one second at these rates, so the writing wraps around its end.
        for (int k = 0; k < 10; ++k)
            step(200);
        std::vector<int16_t> out = audio::capturedSamples();
        size_t first = 0;
        while (first < out.size() && out[first] == 0)
            ++first;
        ASSERT_LT(first, out.size());
        size_t frames = (out.size() - first) / 2;
        EXPECT_GT(frames, static_cast<size_t>(rate) * 3 / 2);
        for (size_t i = 0; i < frames; ++i) {
            ASSERT_EQ(out[first + 2 * i], sine(i).first) << "frame " << i;
            ASSERT_EQ(out[first + 2 * i + 1], sine(i).second) << "frame " << i;
        }
        stream->release();
    }
}

}  // namespace

namespace {

// A wave member's sound is its data chunk: the chunks around it are walked past before and
// left unplayed after, unless the data size was left open by its writer.
TEST_F(SoundStreamTest, WaveMembersPlayTheirDataChunkOnly)
{
    open(audio::Format{22050, 16, 2});
    auto le32 = [](uint32_t v) { return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; };
    // Builds a wave file in memory with a LIST chunk before the data and a smpl chunk after it.
    // The strings with zero bytes are given explicit lengths, as a plain literal would be cut at
    // the first zero.
    auto member = [&](uint32_t dataSize) {
        std::string body = "WAVE";
        // The size field says 11 while 12 bytes follow, as RIFF pads odd chunks to an even length.
        // A reader that forgets the pad byte would miss the fmt chunk.
        body
            += "LIST" + le32(11) + std::string("INFOISFT\x01\0\0", 11) + std::string(1, '\0');  // odd, padded
        body += "fmt " + le32(16) + std::string("\x01\0\x01\0", 4) + le32(22050) + le32(22050)
            + std::string("\x01\0\x08\0", 4);
        body += "data" + le32(dataSize) + std::string(2000, '\xC0');
        // 0xFF is far from the 8-bit silence of 0x80, so any part of this chunk that is played
        // adds to the count.
        body += "smpl" + le32(600) + std::string(600, '\xFF');
        return "RIFF" + le32(static_cast<uint32_t>(body.size())) + body;
    };
    struct Case {
        uint32_t dataSize;
        size_t loud;
    } cases[] = {{2000, 2000}, {0, 2000 + 608}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dataSize);
        // The capture outlives the device's streams, so the first case's sound would otherwise be
        // counted in the second.
        audio::clearCapture();
        MemoryArchive archive;
        archive.members["chunks.wav"] = member(c.dataSize);
        SoundBuffer* stream = streamWaveFile(&archive, "chunks.wav", 0);
        ASSERT_NE(stream, nullptr);
        start(stream);
        for (int k = 0; k < 6 && stream->isPlaying(); ++k) {
            audio::render(100);
            platform::testing::advance(100);
            waitFor([&] { return !stream->isPlaying(); }, 300);
        }
        ASSERT_TRUE(waitFor([&] { return stream->isPlaying() == 0; }));
        size_t loud = 0;
        for (int16_t sample : audio::capturedSamples())
            loud += sample != 0;
        // Mono sound lands on both channels, which gives 4000 for the first case and 5216 for the
        // second.
        EXPECT_EQ(loud, 2 * c.loud) << "the data on both channels and nothing of the LIST or smpl chunks";
        stream->release();
    }
}

// 8-bit sound is unsigned: its silence is 0x80, and a ring or a tail cleared to zero bytes would
// sound as the loudest negative level.
TEST_F(SoundStreamTest, EightBitStreamsAreSilentAroundTheirSound)
{
    open(audio::Format{22050, 16, 2});
    MemoryArchive archive;
    archive.members["eight.wav"] = wave(36 + 2000, 1, 22050, 8, 2000, std::string(2000, '\xC0'));
    SoundBuffer* stream = streamWaveFile(&archive, "eight.wav", 0);
    ASSERT_NE(stream, nullptr);
    start(stream);
    for (int k = 0; k < 6 && stream->isPlaying(); ++k) {
        audio::render(100);
        platform::testing::advance(100);
        waitFor([&] { return !stream->isPlaying(); }, 300);
    }
    ASSERT_TRUE(waitFor([&] { return stream->isPlaying() == 0; }));
    std::vector<int16_t> out = audio::capturedSamples();
    size_t loud = 0;
    for (int16_t s : out) {
        // 0xC0 is 64 above the silence of 0x80, and 64 * 256 = 16384 in 16 bits. A byte wrongly
        // cleared to 0 would come out as -32768 and fail here.
        ASSERT_TRUE(s == 0 || s == 0x40 * 256) << s;
        loud += s != 0;
    }
    EXPECT_EQ(loud, 2u * 2000) << "the 2000 samples on both channels, silence around them";
    stream->release();
}

}  // namespace

namespace {

TEST_F(SoundStreamTest, ALostBufferIsRestoredAndTheStreamGoesOn)
{
    PatternFilter source([](size_t) { return std::make_pair<int16_t, int16_t>(300, 300); });
    SoundBuffer* stream = newSoundStream(&source, 44100, 16, 2, 0);
    start(stream);
    size_t before = source.reads();
    // Lost while it plays: its cursor has moved on since the last pass.
    audio::render(50);
    // Comes after start(), so the loss is met by a refill pass of the thread and not by play().
    audio::loseBuffers();
    step(200);
    step(200);
    EXPECT_GT(source.reads(), before) << "the pass after the loss restored the buffer and wrote on";
    // The lost buffer is restored and locked again before anything is reported, so a loss that can
    // be mended leaves no such line.
    EXPECT_EQ(log().find("Could not lock buffer"), std::string::npos);
    // Drops what was played before the loss, which would satisfy the count below by itself.
    audio::clearCapture();
    audio::render(50);
    size_t loud = 0;
    // Any sound at all is enough: how much silence surrounds it depends on where the restore fell.
    for (int16_t s : audio::capturedSamples())
        loud += s == 300;
    EXPECT_GT(loud, 0u) << "sound again after the restore";
    EXPECT_EQ(stream->isPlaying(), 1);
    stream->release();
}

TEST_F(SoundStreamTest, ALockThatKeepsFailingEndsTheThreadAndLogsWhere)
{
    struct Case {
        // An error other than a lost buffer gets no second try, so one failure ends the thread;
        // the lost buffer needs two, or the lock after the restore would succeed.
        HRESULT result;
        int times;  // a lost buffer is locked once more after its restore
    } cases[] = {{DSERR_INVALIDCALL, 1}, {DSERR_BUFFERLOST, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        PatternFilter source([](size_t) { return std::make_pair<int16_t, int16_t>(5, 5); });
        SoundBuffer* stream = newSoundStream(&source, 44100, 16, 2, 0);
        // The stream starts unharmed, so the failures set below hit the thread's next refill and
        // not the silencing in play().
        start(stream);
        size_t reads = source.reads();
        platform::testing::failNext("IDirectSoundBuffer::Lock", c.result, c.times);
        // Not step(), which waits for an Unlock that cannot come once locking fails.
        audio::render(200);
        platform::testing::advance(200);
        std::string code = std::to_string(c.result) + " Error: ";
        // The position line is the last of the group, so once it is there the lines before it can
        // be read as well.
        ASSERT_TRUE(waitFor([&] { return log().find(code + "Pos=") != std::string::npos; }));
        std::string text = log();
        size_t first = text.find(code + "Could not lock buffer\n");
        size_t where = text.find(code + "Pos=", first);
        ASSERT_NE(first, std::string::npos);
        ASSERT_NE(where, std::string::npos);
        EXPECT_NE(text.find("   BufferSize=176400\n", where), std::string::npos);
        // The slice begins at the first line's own code and stops short of the position line, so
        // exactly two lines carry the code in it.
        EXPECT_EQ(count(text.substr(first, where - first), code), 2u) << "the sentence, then the code's name";
        EXPECT_EQ(stream->isPlaying(), 1) << "playing until the caller stops";
        audio::render(200);
        platform::testing::advance(200);
        // Real time for a thread that was still alive to wake and read; the unchanged count below
        // then means something.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(source.reads(), reads) << "the thread has ended";
        EXPECT_EQ(stream->stop(), 0);
        EXPECT_EQ(stream->isPlaying(), 0);
        stream->release();
        platform::testing::clearFaults();
        // The searches begin at the top of the log, so the next round must not find lines left
        // from this one. Clearing the faults likewise keeps a leftover failure from its start.
        std::remove("torvik.log");
    }
}

}  // namespace

namespace {

// A source is not rewound: played again after its end, a stream ends again by itself, silent.
TEST_F(SoundStreamTest, PlayedAgainAfterItsEndAStreamEndsAgain)
{
    // 4000 bytes in all are 1000 frames, or 2000 samples of 900 over both channels.
    PatternFilter source([](size_t) { return std::make_pair<int16_t, int16_t>(900, 900); }, 4000);
    SoundBuffer* stream = newSoundStream(&source, 44100, 16, 2, 0);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        audio::clearCapture();
        // Works in the silent round too, because a pass that reads nothing still locks and unlocks
        // the ring.
        start(stream);
        for (int k = 0; k < 6 && stream->isPlaying(); ++k) {
            audio::render(100);
            platform::testing::advance(100);
            waitFor([&] { return !stream->isPlaying(); }, 300);
        }
        ASSERT_TRUE(waitFor([&] { return stream->isPlaying() == 0; }));
        size_t loud = 0;
        for (int16_t s : audio::capturedSamples())
            loud += s == 900;
        // The second round finds the source used up. Zero also shows that the sound of the first
        // round was cleared from the ring and is not played again.
        EXPECT_EQ(loud, round == 0 ? 2000u : 0u);
    }
    // One line for each play: the second end is found afresh and not remembered from the first.
    EXPECT_EQ(count(log(), " Info: Reached the end of the stream. ("), 2u);
    stream->release();
}

}  // namespace
