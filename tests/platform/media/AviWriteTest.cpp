// Writing AVI files through the AVIFile stand-in, read back by ffprobe and ffmpeg: full 24-bit
// bottom-up frames, gaps left by skipped indices, the compressor chosen by the setting, and the
// calls refused out of order.
#include "MediaFiles.h"
#include "platform/media.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

using namespace mediatest;

namespace {

// A 24-bit bitmap header of width x height.
BITMAPINFOHEADER header24(int width, int height)
{
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    // Counts the padded rows: 161 x 10 gives 484 * 10 = 4840 bytes. The data passed to
    // AVIStreamWrite must have the same layout, which bottomUpFrame produces.
    header.biSizeImage = static_cast<DWORD>(((width * 3 + 3) & ~3) * height);
    return header;
}

// Test picture `frame` as the rows of a bottom-up 24-bit bitmap.
std::vector<uint8_t> bottomUpFrame(int frame, int width, int height)
{
    size_t rowBytes = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
    // Filled with zeros first, so the padding bytes, which the loops never touch, have a known
    // value.
    std::vector<uint8_t> rows(rowBytes * height, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint32_t c = testColor(frame, x, y);
            // Row y of the picture goes to row height - 1 - y: with ten rows, the top one is
            // stored last.
            uint8_t* p = &rows[(height - 1 - y) * rowBytes + x * 3];
            // Blue, the lowest byte of the colour, comes first, then green and red.
            p[0] = static_cast<uint8_t>(c);
            p[1] = static_cast<uint8_t>(c >> 8);
            p[2] = static_cast<uint8_t>(c >> 16);
        }
    return rows;
}

// The handles of one file being written. There is no destructor, so a test has to call close()
// itself, and has to do so before it reads the file back.
struct Written {
    PAVIFILE file = nullptr;
    PAVISTREAM raw = nullptr;
    PAVISTREAM stream = nullptr;
    void close()
    {
        // Without a compressor both members hold the same stream, which must be released only
        // once. After AVIMakeCompressedStream they differ and each needs its own release. Streams
        // go before the file they belong to, and clearing the members afterwards makes a second
        // close() harmless.
        if (stream && stream != raw)
            AVIStreamRelease(stream);
        if (raw)
            AVIStreamRelease(raw);
        if (file)
            AVIFileRelease(file);
        *this = {};
    }
};

// Opens the file with one video stream of fps/1 frames a second. No format is set, so the caller
// must call AVIStreamSetFormat before the first write.
Written create(const char* path, int width, int height, int fps)
{
    Written w;
    EXPECT_EQ(AVIFileOpenA(&w.file, path, OF_WRITE | OF_CREATE, nullptr), AVIERR_OK);
    AVISTREAMINFOA info{};
    info.fccType = streamtypeVIDEO;
    info.dwScale = 1;
    info.dwRate = static_cast<DWORD>(fps);
    info.rcFrame = {0, 0, width, height};
    EXPECT_EQ(AVIFileCreateStreamA(w.file, &w.raw, &info), AVIERR_OK);
    // Frames go straight to the raw stream unless a test puts a compressed one in its place.
    w.stream = w.raw;
    return w;
}

class AviWriteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AVIFileInit();
        // A value inherited from the shell would otherwise choose the codec for tests that expect
        // uncompressed frames.
        unsetenv("TORVIK_AVI_COMPRESSOR");
    }
    void TearDown() override
    {
        unsetenv("TORVIK_AVI_COMPRESSOR");
        AVIFileExit();
    }
};

TEST_F(AviWriteTest, FullFramesReadBackByFfprobeAndFfmpeg)
{
    struct Case {
        int width, height, fps, frames;
    };
    // 320 needs no padding, while 161 pixels take 483 bytes and one of padding, so a writer that
    // ignores the row stride would skew the second picture.
    for (const Case& c : {Case{320, 240, 25, 3}, Case{161, 10, 15, 5}}) {
        Written w = create("full.avi", c.width, c.height, c.fps);
        BITMAPINFOHEADER header = header24(c.width, c.height);
        ASSERT_EQ(AVIStreamSetFormat(w.stream, 0, &header, sizeof header), AVIERR_OK);
        for (int f = 0; f < c.frames; ++f) {
            std::vector<uint8_t> rows = bottomUpFrame(f, c.width, c.height);
            LONG samples = 0;
            LONG bytes = 0;
            ASSERT_EQ(AVIStreamWrite(w.stream, f, 1, rows.data(), static_cast<LONG>(rows.size()),
                          AVIIF_KEYFRAME, &samples, &bytes),
                AVIERR_OK);
            EXPECT_EQ(samples, 1);
            EXPECT_EQ(bytes, static_cast<LONG>(rows.size()));
        }
        // The file is complete only once it is released, so the probes have to come after this.
        w.close();
        EXPECT_EQ(probe("full.avi", "nb_read_frames"), std::to_string(c.frames));
        EXPECT_EQ(probe("full.avi", "width"), std::to_string(c.width));
        EXPECT_EQ(probe("full.avi", "height"), std::to_string(c.height));
        EXPECT_EQ(probe("full.avi", "r_frame_rate"), std::to_string(c.fps) + "/1");
        // Every second frame is compared, 0 and 2 of three, or 0, 2 and 4 of five.
        for (int f = 0; f < c.frames; f += 2) {
            std::vector<uint8_t> peer = peerFrame("full.avi", f, "bgr24");
            ASSERT_EQ(peer.size(), static_cast<size_t>(c.width * c.height * 3));
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width; ++x) {
                    // ffmpeg prints rows from the top and without padding, unlike the rows that
                    // were written.
                    const uint8_t* p = &peer[(y * c.width + x) * 3];
                    ASSERT_EQ((p[2] << 16) | (p[1] << 8) | p[0], static_cast<int>(testColor(f, x, y)))
                        << c.width << " frame " << f << " at " << x << "," << y
                        << ": rows must not be flipped";
                }
        }
    }
}

TEST_F(AviWriteTest, ASkippedIndexLeavesAGapAndFramesNeverGoBack)
{
    Written w = create("gap.avi", 16, 8, 10);
    BITMAPINFOHEADER header = header24(16, 8);
    std::vector<uint8_t> rows = bottomUpFrame(1, 16, 8);
    LONG size = static_cast<LONG>(rows.size());
    // The refused write leaves the stream usable: the format can still be set, and index 0 can
    // still be written.
    EXPECT_EQ(
        AVIStreamWrite(w.stream, 0, 1, rows.data(), size, AVIIF_KEYFRAME, nullptr, nullptr), AVIERR_ERROR)
        << "no format yet";
    ASSERT_EQ(AVIStreamSetFormat(w.stream, 0, &header, sizeof header), AVIERR_OK);
    EXPECT_EQ(AVIStreamSetFormat(w.stream, 0, &header, sizeof header), AVIERR_UNSUPPORTED) << "set once";
    ASSERT_EQ(AVIStreamWrite(w.stream, 0, 1, rows.data(), size, AVIIF_KEYFRAME, nullptr, nullptr), AVIERR_OK);
    ASSERT_EQ(AVIStreamWrite(w.stream, 2, 1, rows.data(), size, AVIIF_KEYFRAME, nullptr, nullptr), AVIERR_OK);
    // Index 2 is already written, so 1 would go back in time. The refusal must not disturb the
    // file, which is read back below.
    EXPECT_EQ(
        AVIStreamWrite(w.stream, 1, 1, rows.data(), size, AVIIF_KEYFRAME, nullptr, nullptr), AVIERR_BADPARAM);
    w.close();
    // Frame 1 is an empty chunk: three frames in the index, ffprobe decodes the two stored ones.
    PAVISTREAM read = nullptr;
    ASSERT_EQ(AVIStreamOpenFromFileA(&read, "gap.avi", streamtypeVIDEO, 0, OF_READ, nullptr), AVIERR_OK);
    AVISTREAMINFOA info{};
    AVIStreamInfoA(read, &info, sizeof info);
    EXPECT_EQ(info.dwLength, 3u);
    // The missing frame shows the one before it, in order and out of order.
    PGETFRAME frames = AVIStreamGetFrameOpen(read, nullptr);
    ASSERT_NE(frames, nullptr);
    // The steps 2 to 1 and 1 to 0 go backwards, so the missing frame cannot simply rely on
    // whatever was decoded last.
    for (LONG index : {0, 1, 2, 1, 0, 2}) {
        auto bitmap = static_cast<const uint8_t*>(AVIStreamGetFrame(frames, index));
        ASSERT_NE(bitmap, nullptr) << index;
        // Both stored frames were given the same rows, so every index has to show them, and an
        // empty or black picture at index 1 would fail. The 40 bytes skipped are the bitmap
        // header.
        EXPECT_TRUE(std::equal(rows.begin(), rows.end(), bitmap + 40)) << index;
    }
    AVIStreamGetFrameClose(frames);
    AVIStreamRelease(read);
}

TEST_F(AviWriteTest, TheCompressorSettingChoosesTheCodec)
{
    struct Case {
        const char* setting;
        BOOL accepted;
        const char* codec;
    };
    // No setting and "DIB " both mean uncompressed frames. An unknown code is turned down by
    // AVISaveOptions already, before any frame is written.
    for (const Case& c : {Case{nullptr, TRUE, "rawvideo"}, Case{"DIB ", TRUE, "rawvideo"},
             Case{"MJPG", TRUE, "mjpeg"}, Case{"FFV1", TRUE, "ffv1"}, Case{"ZZZZ", FALSE, ""}}) {
        if (c.setting)
            setenv("TORVIK_AVI_COMPRESSOR", c.setting, 1);
        else
            unsetenv("TORVIK_AVI_COMPRESSOR");
        Written w = create("chosen.avi", 48, 32, 12);
        AVICOMPRESSOPTIONS options{};
        AVICOMPRESSOPTIONS* list[1] = {&options};
        ASSERT_EQ(AVISaveOptions(nullptr, 0, 1, &w.raw, list), c.accepted)
            << (c.setting ? c.setting : "unset");
        if (!c.accepted) {
            // The file and raw stream were opened before the choice was refused, so they still
            // have to be released.
            w.close();
            continue;
        }
        // Replaces w.stream while w.raw keeps the original, so close() can release both. The
        // format and frames then go to the compressed stream.
        ASSERT_EQ(AVIMakeCompressedStream(&w.stream, w.raw, &options, nullptr), AVIERR_OK);
        BITMAPINFOHEADER header = header24(48, 32);
        ASSERT_EQ(AVIStreamSetFormat(w.stream, 0, &header, sizeof header), AVIERR_OK);
        for (int f = 0; f < 4; ++f) {
            // Steps of nine make the four pictures 0, 9, 18 and 27, which is why frame 3 is
            // compared with testColor(27) below.
            std::vector<uint8_t> rows = bottomUpFrame(f * 9, 48, 32);
            ASSERT_EQ(AVIStreamWrite(w.stream, f, 1, rows.data(), static_cast<LONG>(rows.size()),
                          AVIIF_KEYFRAME, nullptr, nullptr),
                AVIERR_OK);
        }
        w.close();
        EXPECT_EQ(probe("chosen.avi", "codec_name"), c.codec);
        EXPECT_EQ(probe("chosen.avi", "nb_read_frames"), "4");
        // The pictures survive the compressor: upright, and within its losses.
        std::vector<uint8_t> peer = peerFrame("chosen.avi", 3, "bgr24");
        ASSERT_EQ(peer.size(), 48u * 32 * 3);
        int worst = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 48; ++x) {
                uint32_t expected = testColor(27, x, y);
                const uint8_t* p = &peer[(y * 48 + x) * 3];
                // Red and blue are compared, each with its own place in the pixel. The shift binds
                // tighter than the mask, so the first term is (expected >> 16) & 0xFF.
                worst = std::max({worst, std::abs(p[2] - static_cast<int>(expected >> 16 & 0xFF)),
                    std::abs(p[0] - static_cast<int>(expected & 0xFF))});
            }
        // One limit serves every codec, wide enough for the losses of MJPEG.
        EXPECT_LE(worst, 40) << c.codec;
    }
}

TEST_F(AviWriteTest, FilesThatCannotBeMadeAndBadFormatsAreRefused)
{
    PAVIFILE file = nullptr;
    // The flag creates a file, not the folders leading to it.
    EXPECT_EQ(AVIFileOpenA(&file, "no/such/folder/x.avi", OF_WRITE | OF_CREATE, nullptr), AVIERR_FILEOPEN);
    EXPECT_EQ(file, nullptr);
    Written w = create("bad.avi", 8, 8, 10);
    BITMAPINFOHEADER header = header24(8, 8);
    header.biBitCount = 16;
    EXPECT_EQ(AVIStreamSetFormat(w.stream, 0, &header, sizeof header), AVIERR_BADFORMAT);
    // A negative height marks a top-down bitmap, which the writer does not take.
    header = header24(8, -8);
    EXPECT_EQ(AVIStreamSetFormat(w.stream, 0, &header, sizeof header), AVIERR_BADFORMAT) << "top-down rows";
    EXPECT_EQ(AVIStreamSetFormat(w.stream, 0, &header, 20), AVIERR_BADFORMAT);
    AVISTREAMINFOA info{};
    info.fccType = streamtypeVIDEO;
    info.dwScale = 1;
    info.dwRate = 10;
    PAVISTREAM second = nullptr;
    // create() has already added a stream to this file, so a second one is refused even though its
    // description is valid.
    EXPECT_EQ(AVIFileCreateStreamA(w.file, &second, &info), AVIERR_UNSUPPORTED) << "one stream per file";
    w.close();
}

}  // namespace
