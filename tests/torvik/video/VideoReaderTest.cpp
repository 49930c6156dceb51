// The AVI reader: the frame of the clock and of an explicit time, the ends of the file, targets,
// the 24-bit and the 16-bit paths (with the 5-5-5 conversions), the sound track, and files that
// are not what they claim.
#include "VideoFixture.h"
#include "video/FramePixels.h"

using namespace videotest;
using mediatest::makeAvi;

namespace {

using VideoReaderTest = VideoFixture;

// Checks the conversion of 5-5-5 pixels first by itself and then as part of the AVI reader, which
// paints frames into drawables of exactly the video's size. A negative time asks for the frame of
// the clock, which starts at the first such request and again after rewind; any other time is a
// position in the video. Known test pictures tell which frame was painted, and ffmpeg's decoding
// serves as the measure for compressed files and sound.
TEST(FramePixels, FiveFiveFiveBecomesTheDisplaysLayout)
{
    struct Case {
        uint16_t in, as565, as444;
    };
    // 0x4210 holds 16 in each colour. In 5-6-5 that is 0x8000 + 0x0400 + 0x0010 = 0x8410, in 4-4-4
    // each 16 is halved to 8, giving 0x0888. The lowest green bit of 5-6-5 stays 0, so white
    // becomes 0xFFDF and not 0xFFFF.
    for (const Case& c :
        {Case{0x7FFF, 0xFFDF, 0x0FFF}, Case{0x0000, 0x0000, 0x0000}, Case{0x7C00, 0xF800, 0x0F00},
            Case{0x03E0, 0x07C0, 0x00F0}, Case{0x001F, 0x001F, 0x000F}, Case{0x4210, 0x8410, 0x0888}}) {
        EXPECT_EQ(pixel555To565(c.in), c.as565) << std::hex << c.in;
        EXPECT_EQ(pixel555To444(c.in), c.as444) << std::hex << c.in;
        uint16_t out[3] = {};
        // Little-endian pixels at an odd address, as a bitmap row may hold them.
        const unsigned char bytes[7] = {0, uint8_t(c.in), uint8_t(c.in >> 8), uint8_t(c.in),
            uint8_t(c.in >> 8), uint8_t(c.in), uint8_t(c.in >> 8)};
        const unsigned char* row = bytes + 1;
        // Format code 0 is 5-6-5, 1 keeps 5-5-5 as it is and 2 is 4-4-4. The last of the three
        // pixels is checked, since it is right only if source and output advance together.
        ASSERT_TRUE(convert555Row(0, row, out, 3));
        EXPECT_EQ(out[2], c.as565);
        ASSERT_TRUE(convert555Row(1, row, out, 3));
        EXPECT_EQ(out[2], c.in);
        ASSERT_TRUE(convert555Row(2, row, out, 3));
        EXPECT_EQ(out[2], c.as444);
    }
    // A marker that differs from every form of the white pixel below, so any write would show.
    uint16_t out[1] = {0x1234};
    const unsigned char row[2] = {0xFF, 0x7F};
    EXPECT_FALSE(convert555Row(4, row, out, 1));
    EXPECT_EQ(out[0], 0x1234) << "other codes write nothing";
}

TEST_F(VideoReaderTest, TheClockStartsAtTheFirstRequestAndPicksTheFrameOfNow)
{
    // 100 frames at 15 a second last about 6.67 s.
    std::string path = makeAvi("clock.avi", 32, 24, 100, 15);
    ASSERT_FALSE(path.empty());
    VideoReader* reader = newVideoReader(path.c_str(), 0, 0);
    ASSERT_NE(reader, nullptr);
    EXPECT_STREQ(reader->getTypeName(), "AVIVideoReader");
    EXPECT_EQ(reader->getSize().x, 32);
    EXPECT_EQ(reader->getSize().y, 24);
    EXPECT_EQ(reader->getLastResult(), 0);
    Drawable* target = bitmap(32, 24);
    // Two minutes pass before the first request and frame 0 is still shown: the clock does not
    // start when the reader is made.
    platform::testing::advance(123456);
    ASSERT_EQ(reader->getFrame(target, -1), 0);
    EXPECT_EQ(shownFrame(target, 100), 0);
    // 2.5 s * 15 = 37.5, which is cut down to frame 37.
    platform::testing::advance(2500);
    ASSERT_EQ(reader->getFrame(target, -1), 0);
    EXPECT_EQ(shownFrame(target, 100), 37) << "2.5 s at 15 fps";
    // An explicit time is a position in the video, whatever the clock says.
    ASSERT_EQ(reader->getFrame(target, 1.0f), 0);
    EXPECT_EQ(shownFrame(target, 100), 15);
    // Half a frame is added so that rounding of the float time cannot slip into a neighbouring
    // frame.
    ASSERT_EQ(reader->getFrame(target, 99.5f / 15), 0);
    EXPECT_EQ(shownFrame(target, 100), 99);
    EXPECT_EQ(reader->getFrame(target, 100.5f / 15), 1) << "frame 100 of 100";
    // 2500 + 4200 = 6700 ms since the first request, and 6.7 * 15 = 100.5 is past frame 99. The
    // explicit times in between have not moved the clock.
    platform::testing::advance(4200);
    EXPECT_EQ(reader->getFrame(target, -1), 1) << "6.7 s: past the end";
    EXPECT_EQ(reader->getFrame(target, -1), 1);
    // rewind starts the clock over at the next request.
    EXPECT_EQ(reader->rewind(), 0);
    // The clock of the machine has not gone back, so frame 0 shows that the reader took a new
    // starting point.
    ASSERT_EQ(reader->getFrame(target, -1), 0);
    EXPECT_EQ(shownFrame(target, 100), 0);
    EXPECT_EQ(reader->getSound(), nullptr) << "no sound asked for";
    reader->release();
}

TEST_F(VideoReaderTest, TargetsOfTheWrongSizeAreRefused)
{
    std::string path = makeAvi("targets.avi", 16, 8, 4, 10);
    ASSERT_FALSE(path.empty());
    VideoReader* reader = newVideoReader(path.c_str(), 0, 0);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->getFrame(nullptr, 0.0f), -1) << "no target at all";
    // Only one column wider than the video: nothing is scaled or cut, the sizes must match.
    Drawable* other = bitmap(17, 8);
    EXPECT_EQ(reader->getFrame(other, 0.0f), -1);
    EXPECT_EQ(reader->setTarget(other), -1);
    // Made with newBitmap, so that the fixture does not release it too: the reader releases it
    // when null is stored.
    Drawable* stored = newBitmap(16, 8, 1);
    ASSERT_EQ(reader->setTarget(stored), 0);
    EXPECT_EQ(reader->setTarget(other), -1) << "keeps the previous target";
    // 0.25 s * 10 = 2.5, so frame 2; without a drawable in the call, the stored target is used.
    ASSERT_EQ(reader->getFrame(nullptr, 0.25f), 0);
    EXPECT_EQ(shownFrame(stored, 4), 2) << "painted into the stored target";
    // Storing null releases the stored target; the reader's end leaves the caller's alone.
    EXPECT_EQ(reader->setTarget(nullptr), 0);
    // The same answer as at the beginning shows that no target is left behind.
    EXPECT_EQ(reader->getFrame(nullptr, 0.0f), -1);
    // This one comes from bitmap() and is released by the fixture, because the reader's release
    // leaves its target alone.
    Drawable* kept = bitmap(16, 8);
    ASSERT_EQ(reader->setTarget(kept), 0);
    reader->release();
    EXPECT_EQ(kept->getWidth(), 16) << "still the caller's";
}

TEST_F(VideoReaderTest, OddWidthSixteenBitFramesStayAlignedOnTheDisplay)
{
    // A row of 161 pixels takes 322 bytes and is padded to 324 in the file. A reader that
    // overlooked the padding would shift each row by one more pixel, nine by the last row, which
    // an even width would hide.
    std::string path = makeAvi("r555.avi", 161, 10, 3, 15, "rawvideo", true);
    ASSERT_FALSE(path.empty());
    VideoReader* reader = newVideoReader(path.c_str(), 0, 0);
    ASSERT_NE(reader, nullptr);
    Drawable* target = bitmap(161, 10);
    ASSERT_EQ(reader->getFrame(target, 2.0f / 15), 0);
    std::vector<uint16_t> shown = pixels(target);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 161; ++x)
            ASSERT_EQ(shown[y * 161 + x], pixel555To565(mediatest::testPixel555(2, x, y))) << x << "," << y;
    reader->release();
}

TEST_F(VideoReaderTest, CompressedAndSharedFilesPaintWhatFfmpegDecodes)
{
    std::string mjpeg = makeAvi("mjpeg.avi", 64, 48, 20, 15, "mjpeg");
    ASSERT_FALSE(mjpeg.empty());
    struct Case {
        std::string path;
        int frame;
        int tolerance;
    };
    // The last number is the allowed difference in steps of a 5 or 6-bit colour: one for the lossy
    // MJPEG file, none for the other.
    for (const Case& c :
        {Case{mjpeg, 13, 1}, Case{testsupport::testData("avi/vidsrc/test.avi").string(), 47, 0}}) {
        VideoReader* reader = newVideoReader(c.path.c_str(), 1, 0);
        ASSERT_NE(reader, nullptr) << c.path;
        Vector2D size = reader->getSize();
        // The target takes its size from the reader, as any other size would be refused.
        Drawable* target = bitmap(size.x, size.y);
        std::vector<uint8_t> peer = mediatest::peerFrame(c.path, c.frame, "rgb24");
        // Three bytes for each pixel; stops here if the peer frame is short, since the loop below
        // reads up to peer[3 * i + 2].
        ASSERT_EQ(peer.size(), static_cast<size_t>(size.x * size.y * 3));
        // The frame's middle: time = (frame + 0.5) / rate, through a second reader's description.
        std::string rate = mediatest::probe(c.path, "r_frame_rate");
        // ffprobe gives the rate as a fraction. For the MJPEG file, 15/1 gives 15, and frame 13 is
        // asked for at 13.5 / 15 = 0.9 s.
        double fps = std::stod(rate.substr(0, rate.find('/'))) / std::stod(rate.substr(rate.find('/') + 1));
        ASSERT_EQ(reader->getFrame(target, static_cast<float>((c.frame + 0.5) / fps)), 0);
        std::vector<uint16_t> shown = pixels(target);
        int worst = 0;
        for (size_t i = 0; i < shown.size(); ++i) {
            uint16_t want = target->makeColor(peer[3 * i], peer[3 * i + 1], peer[3 * i + 2]);
            // Compared colour by colour, because in the packed value one step of red would already
            // count as 2048.
            worst = std::max({worst, std::abs((shown[i] >> 11) - (want >> 11)),
                std::abs((shown[i] >> 5 & 63) - (want >> 5 & 63)), std::abs((shown[i] & 31) - (want & 31))});
        }
        EXPECT_LE(worst, c.tolerance) << c.path;
        EXPECT_EQ(reader->getSound(), nullptr) << "neither file has sound";
        reader->release();
    }
}

TEST_F(VideoReaderTest, ThePcmTrackPlaysFromTheFirstRequestAndStopsAtRewind)
{
    // The track has the device's own format, 44100 Hz stereo with 16 bits, so the capture can be
    // compared exactly.
    std::string path = makeAvi("sound.avi", 16, 8, 30, 15, "rawvideo", false,
        "-f lavfi -i 'sine=frequency=440:sample_rate=44100:duration=2' -c:a pcm_s16le -ac 2");
    ASSERT_FALSE(path.empty());
    VideoReader* reader = newVideoReader(path.c_str(), 1, 0);
    ASSERT_NE(reader, nullptr);
    SoundBuffer* sound = reader->getSound();
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->isPlaying(), 0) << "not before the first request";
    Drawable* target = bitmap(16, 8);
    // Read before getFrame, because that call starts the sound and its first buffer writes must be
    // counted.
    uint64_t before = audio::unlockCount();
    ASSERT_EQ(reader->getFrame(target, -1), 0);
    EXPECT_EQ(sound->isPlaying(), 1);
    ASSERT_TRUE(waitFor([&] { return audio::unlockCount() >= before + 2; }));
    for (int i = 0; i < 5; ++i) {
        audio::render(100);
        platform::testing::advance(100);
        // Each round expects one more buffer write than the last. The wait may time out; the
        // capture is judged afterwards.
        waitFor([&] { return audio::unlockCount() > before + 2 + i; }, 500);
    }
    // The capture holds the track from its first sample on, after the silence before it.
    std::vector<int16_t> out = audio::capturedSamples();
    std::vector<int16_t> track = mediatest::peerSound(path, 2);
    size_t first = 0;
    while (first < out.size() && out[first] == 0)
        ++first;
    // 2000 interleaved samples are 1000 per channel, about 23 ms of sound, and this keeps
    // out[first + i] in range.
    ASSERT_GT(out.size(), first + 2000);
    size_t start = 0;
    while (start < track.size() && track[start] == 0)
        ++start;
    // Uncompressed samples must arrive unchanged, so there is no tolerance as there is for MP3 and
    // Ogg.
    for (size_t i = 0; i < 2000; ++i)
        ASSERT_EQ(out[first + i], track[start + i]) << i;
    EXPECT_EQ(reader->rewind(), 0);
    // rewind stops the sound at once, as the clock runs again only from the next request.
    EXPECT_EQ(sound->isPlaying(), 0);
    reader->release();

    // Without withSound, or with a track that is not PCM, the reader is silent.
    reader = newVideoReader(path.c_str(), 0, 0);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->getSound(), nullptr);
    reader->release();
    std::string mp3 = makeAvi(
        "mp3.avi", 16, 8, 10, 15, "rawvideo", false, "-f lavfi -i 'sine=duration=1' -c:a libmp3lame");
    ASSERT_FALSE(mp3.empty());
    reader = newVideoReader(mp3.c_str(), 1, 0);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->getSound(), nullptr);
    // A track that cannot be played costs only the sound: the same file still paints its frames.
    EXPECT_EQ(reader->getFrame(target, 0.0f), 0);
    reader->release();
}

TEST_F(VideoReaderTest, FilesWithoutReadableVideoGiveNoReaderAndCutOnesEndEarly)
{
    testsupport::writeText("words.avi", "RIFF but nothing more of an AVI file");
    ASSERT_EQ(mediatest::ffmpeg("-f lavfi -i 'sine=duration=0.5' -c:a pcm_s16le sound-only.avi"), 0);
    // A missing file, plain text that begins like an AVI, and a real AVI without a video stream
    // all give null.
    for (const char* name : {"missing.avi", "words.avi", "sound-only.avi"})
        EXPECT_EQ(newVideoReader(name, 1, 0), nullptr) << name;
    EXPECT_EQ(newVideoReader(nullptr, 0, 0), nullptr);

    std::string path = makeAvi("whole.avi", 32, 24, 40, 10);
    ASSERT_FALSE(path.empty());
    std::vector<uint8_t> whole = testsupport::readFile(path);
    // An AVI's index usually stands behind the frames, so the first half holds early frames but
    // neither the later ones nor that index.
    testsupport::writeFile("cut.avi", std::vector<uint8_t>(whole.begin(), whole.begin() + whole.size() / 2));
    VideoReader* reader = newVideoReader("cut.avi", 0, 0);
    if (!reader)
        return;  // refused outright: as good as ending early
    Drawable* target = bitmap(32, 24);
    // 0.05 s * 10 = 0.5, frame 0, which lies well inside the part that was kept.
    EXPECT_EQ(reader->getFrame(target, 0.05f), 0);
    EXPECT_EQ(shownFrame(target, 40), 0);
    // 3.95 s * 10 = 39.5, frame 39 of the original 40, whose data was cut off. Either no frame or
    // the end is accepted, but not a success.
    int late = reader->getFrame(target, 3.95f);
    EXPECT_TRUE(late == TORVIK_NO_FRAME || late == 1) << late;
    reader->release();
}

}  // namespace
