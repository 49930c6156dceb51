// The AVI writer, read back by ffprobe and ffmpeg: frame count, size, rate and stored frame
// sizes, the pixels of each frame, the compressor chosen by the setting, drawables of another
// size, and files that cannot be made.
#include "VideoFixture.h"

#include "platform/media.h"

#include <cstdlib>
#include <sstream>

using namespace videotest;

namespace {

// Writes AVI files with newVideoWriter and reads them back with ffprobe and ffmpeg, so the writer
// is measured by outside tools and not by the library's own reader. Each test paints test pictures
// into drawables, hands them to addFrame and releases the writer before looking at the file. The
// compressor comes from an environment variable shared by the whole process, so it is cleared
// before and after each test.
class VideoWriterTest : public VideoFixture {
protected:
    void SetUp() override
    {
        VideoFixture::SetUp();
        // A value inherited from the surrounding shell would change the codec that the tests
        // expect.
        unsetenv("TORVIK_AVI_COMPRESSOR");
    }
    void TearDown() override
    {
        // A test that set the variable may have stopped early at a failed ASSERT; clearing it here
        // still keeps it from the next test.
        unsetenv("TORVIK_AVI_COMPRESSOR");
        VideoFixture::TearDown();
    }

    // A bitmap showing test picture `frame`.
    Drawable* picture(int width, int height, int frame)
    {
        // The fixture keeps the bitmap and releases it in TearDown, so callers may pass the result
        // straight to addFrame without releasing it.
        Drawable* d = bitmap(width, height);
        d->lock(1, 1);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                d->getRow(y)[x] = expected565(frame, x, y);
        d->unlock();
        return d;
    }

    // The drawable as its own BMP writer gives it: rows top-down, red, green, blue.
    static std::vector<uint8_t> asRgb(Drawable* d)
    {
        std::ostringstream out;
        d->writeImage(out, 1);
        std::string bmp = out.str();
        int width = d->getWidth();
        int height = d->getHeight();
        // BMP rows are padded to a multiple of four bytes: for width 161, 483 becomes 484.
        size_t rowBytes = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
        std::vector<uint8_t> rgb;
        // BMP stores the bottom row first, so counting y down gives the rows from the top, in the
        // order of ffmpeg's rgb24 frames.
        for (int y = height - 1; y >= 0; --y)
            for (int x = 0; x < width; ++x) {
                // The pixels begin after 54 bytes, the 14 of the file header and the 40 of the
                // info header. Each one is stored as blue, green, red and is turned round below.
                const char* p = bmp.data() + 54 + y * rowBytes + x * 3;
                rgb.insert(rgb.end(),
                    {static_cast<uint8_t>(p[2]), static_cast<uint8_t>(p[1]), static_cast<uint8_t>(p[0])});
            }
        return rgb;
    }
};

// The sizes of the stored frames, as ffprobe lists the packets.
std::vector<std::string> packetSizes(const std::string& path)
{
    std::string out;
    // The exit code is not looked at: if ffprobe fails, the list comes out short and the
    // comparison in the test fails.
    testsupport::run(
        "ffprobe -v error -select_streams v:0 -show_entries packet=size -of csv=p=0 " + path, &out);
    std::vector<std::string> sizes;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty())
            sizes.push_back(line);
    return sizes;
}

TEST_F(VideoWriterTest, FullFramesReadBackWithTheirPixels)
{
    struct Case {
        int width, height, fps;
        const char* frameBytes;
    };
    // The stored size includes the row padding: 320 * 3 * 240 = 230400, and 484 * 10 = 4840 for
    // the odd width, where unpadded rows would give 4830.
    for (const Case& c : {Case{320, 240, 25, "230400"}, Case{161, 10, 15, "4840"}}) {
        VideoWriter* writer = newVideoWriter("out.avi", Vector2D{c.width, c.height}, c.fps, 0);
        ASSERT_NE(writer, nullptr);
        EXPECT_STREQ(writer->getTypeName(), "VideoWriter");
        EXPECT_EQ(writer->getSize().x, c.width);
        EXPECT_EQ(writer->getSize().y, c.height);
        EXPECT_EQ(writer->getLastResult(), 0);
        std::vector<Drawable*> frames;
        for (int f = 0; f < 4; ++f) {
            // Pictures 0, 5, 10 and 15 are used, and the drawables are kept to be compared with
            // the file later.
            frames.push_back(picture(c.width, c.height, f * 5));
            ASSERT_EQ(writer->addFrame(frames.back()), 0);
        }
        writer->release();
        EXPECT_EQ(mediatest::probe("out.avi", "nb_read_frames"), "4");
        EXPECT_EQ(mediatest::probe("out.avi", "width"), std::to_string(c.width));
        EXPECT_EQ(mediatest::probe("out.avi", "height"), std::to_string(c.height));
        EXPECT_EQ(mediatest::probe("out.avi", "r_frame_rate"), std::to_string(c.fps) + "/1");
        EXPECT_EQ(mediatest::probe("out.avi", "codec_name"), "rawvideo");
        // One comparison covers both the number of stored frames and the size of each.
        EXPECT_EQ(packetSizes("out.avi"), std::vector<std::string>(4, c.frameBytes));
        for (int f : {0, 3})
            EXPECT_EQ(mediatest::peerFrame("out.avi", f, "rgb24"), asRgb(frames[f]))
                << c.width << " frame " << f;
    }
}

TEST_F(VideoWriterTest, TheCompressorIsChosenBySettingAndOnlyWithFlagZero)
{
    struct Case {
        const char* setting;
        int flags;
        bool made;
        const char* codec;
    };
    // The setting counts only when flags is 1: with 0, MJPG is ignored and the frames stay
    // uncompressed, as they do with 1 and no setting. The setting NONE gives no writer at all
    // instead of falling back to uncompressed frames.
    for (const Case& c : {Case{"MJPG", 1, true, "mjpeg"}, Case{"MJPG", 0, true, "rawvideo"},
             Case{nullptr, 1, true, "rawvideo"}, Case{"NONE", 1, false, ""}}) {
        // The variable outlives each round, so the case without a setting must remove the MJPG
        // left by the one before.
        if (c.setting)
            setenv("TORVIK_AVI_COMPRESSOR", c.setting, 1);
        else
            unsetenv("TORVIK_AVI_COMPRESSOR");
        VideoWriter* writer = newVideoWriter("chosen.avi", Vector2D{64, 48}, 10, c.flags);
        ASSERT_EQ(writer != nullptr, c.made) << (c.setting ? c.setting : "unset") << " flags " << c.flags;
        if (!writer)
            continue;
        for (int f = 0; f < 3; ++f)
            ASSERT_EQ(writer->addFrame(picture(64, 48, f)), 0);
        writer->release();
        EXPECT_EQ(mediatest::probe("chosen.avi", "codec_name"), c.codec);
        EXPECT_EQ(mediatest::probe("chosen.avi", "nb_read_frames"), "3");
    }
}

TEST_F(VideoWriterTest, DrawablesOfAnotherSizeStayInsideTheFrame)
{
    VideoWriter* writer = newVideoWriter("sizes.avi", Vector2D{32, 16}, 10, 0);
    ASSERT_NE(writer, nullptr);
    Drawable* right = picture(32, 16, 1);
    ASSERT_EQ(writer->addFrame(right), 0);
    // The larger picture has 64 * 3 * 40 = 7680 bytes of pixels, but a frame of this file holds
    // only 32 * 3 * 16 = 1536.
    ASSERT_EQ(writer->addFrame(picture(64, 40, 2)), 0) << "larger: cut at the end of the buffer";
    // 8 * 3 * 4 = 96 bytes fill just one row of the frame, and as rows are stored from the bottom
    // up, it is the lowest one.
    ASSERT_EQ(writer->addFrame(picture(8, 4, 3)), 0) << "smaller: the rest stays from before";
    writer->release();
    EXPECT_EQ(mediatest::probe("sizes.avi", "nb_read_frames"), "3");
    EXPECT_EQ(packetSizes("sizes.avi"), std::vector<std::string>(3, "1536"));
    // The smaller frame's BMP covers only the first bytes: the top rows are still frame 2's.
    std::vector<uint8_t> last = mediatest::peerFrame("sizes.avi", 2, "rgb24");
    std::vector<uint8_t> before = mediatest::peerFrame("sizes.avi", 1, "rgb24");
    ASSERT_EQ(last.size(), 32u * 16 * 3);
    // 32 * 3 * 8 = 768 bytes are the upper eight rows, far from the one overwritten at the bottom.
    EXPECT_TRUE(std::equal(last.begin(), last.begin() + 32 * 3 * 8, before.begin()));
}

TEST_F(VideoWriterTest, FilesThatCannotBeMadeGiveNoWriter)
{
    EXPECT_EQ(newVideoWriter("no/such/folder/out.avi", Vector2D{16, 16}, 10, 0), nullptr);
    // A width of zero or a rate of zero is refused when the writer is made, not at the first
    // frame.
    EXPECT_EQ(newVideoWriter("zero.avi", Vector2D{0, 16}, 10, 0), nullptr);
    EXPECT_EQ(newVideoWriter("rate.avi", Vector2D{16, 16}, 0, 0), nullptr);
    platform::testing::failNext("AVIFileCreateStreamA", AVIERR_MEMORY);
    EXPECT_EQ(newVideoWriter("stream.avi", Vector2D{16, 16}, 10, 0), nullptr);
    // Armed before the writer is made; making it does not use the failure up, so it strikes the
    // first addFrame.
    platform::testing::failNext("AVIStreamWrite", AVIERR_FILEWRITE);
    VideoWriter* writer = newVideoWriter("gap.avi", Vector2D{16, 16}, 10, 0);
    ASSERT_NE(writer, nullptr);
    Drawable* frame = picture(16, 16, 1);
    // The error code of the failed write reaches the caller unchanged, and the writer can go on
    // afterwards.
    EXPECT_EQ(writer->addFrame(frame), AVIERR_FILEWRITE);
    EXPECT_EQ(writer->addFrame(frame), 0) << "the index moved on: frame 1";
    writer->release();
    // Only the second write stored a picture, so one frame is read back.
    EXPECT_EQ(mediatest::probe("gap.avi", "nb_read_frames"), "1");
}

}  // namespace
