// The frame decoder's conversion of planar YUV pictures (4:2:0 and 4:2:2, full and limited range)
// into 24-bit bitmaps, at every kernel level. Where our row loop converts (AVX2), every channel of
// every pixel is within one step of the exact ITU-R BT.601 conversion of ffmpeg's own decode of
// the same frame; where swscale does (SSE2), within three of ffmpeg's own conversion. The widths
// end inside the loop's steps and fall below one step. Pictures decoded ahead on other threads
// convert as those decoded on the caller's. MJPEG frames take FFmpeg's decode here, as they do
// when libjpeg-turbo refuses one.
#include "KernelLevels.h"
#include "MediaFiles.h"
#include "media/JpegPictures.h"
#include "platform/media.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>

using namespace mediatest;

namespace {

struct Picture {
    const char* codec;
    const char* layout;  // the decoder's pixel format, as ffmpeg names it
    int width, height;
    bool fullRange;
    bool halfHeightChroma;
};

constexpr Picture pictures[] = {
    {"mjpeg", "yuvj420p", 150, 38, true, true},
    {"mjpeg", "yuvj422p", 150, 38, true, false},
    {"mjpeg", "yuvj420p", 20, 10, true, true},
    {"mpeg4", "yuv420p", 162, 38, false, true},
    {"mpeg4", "yuv420p", 20, 10, false, true},
};

// The exact conversion of one pixel, rounded to the nearest step and clamped: blue, green, red.
void exactBgr(int y, int u, int v, bool fullRange, uint8_t* out)
{
    double cb = u - 128.0, cr = v - 128.0;
    double luma = fullRange ? y : 1.164383 * (y - 16);
    double red = luma + (fullRange ? 1.402 : 1.596027) * cr;
    double green = luma - (fullRange ? 0.344136 : 0.391762) * cb - (fullRange ? 0.714136 : 0.812968) * cr;
    double blue = luma + (fullRange ? 1.772 : 2.017232) * cb;
    auto toByte = [](double value) { return static_cast<uint8_t>(std::clamp(std::lround(value), 0l, 255l)); };
    out[0] = toByte(blue);
    out[1] = toByte(green);
    out[2] = toByte(red);
}

class AviFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        AVIFileInit();
        platform::media::useTurboJpeg(false);
    }
    void TearDown() override
    {
        platform::media::useTurboJpeg(true);
        AVIFileExit();
    }
};

using FrameConversion = testsupport::AtEachKernelLevel<AviFiles>;

TEST_P(FrameConversion, PlanarYuvBecomesBt601Bgr)
{
    const bool ourLoop = GetParam() == platform::dispatch::Level::avx2;
    for (const Picture& p : pictures) {
        std::string name = std::string(p.layout) + "-" + std::to_string(p.width) + ".avi";
        ASSERT_EQ(ffmpeg("-f lavfi -i testsrc2=size=" + std::to_string(p.width) + "x"
                      + std::to_string(p.height) + ":rate=15 -frames:v 2 -c:v " + p.codec
                      + " -q:v 2 -pix_fmt " + p.layout + " " + quote(name)),
            0)
            << name;
        PAVISTREAM stream = nullptr;
        ASSERT_EQ(
            AVIStreamOpenFromFileA(&stream, name.c_str(), streamtypeVIDEO, 0, OF_READ, nullptr), AVIERR_OK);
        PGETFRAME frames = AVIStreamGetFrameOpen(stream, nullptr);
        ASSERT_NE(frames, nullptr);
        auto bitmap = static_cast<const uint8_t*>(AVIStreamGetFrame(frames, 1));
        ASSERT_NE(bitmap, nullptr) << name;
        BITMAPINFOHEADER header;
        std::memcpy(&header, bitmap, sizeof header);
        ASSERT_EQ(header.biBitCount, 24);
        ASSERT_EQ(header.biWidth, p.width) << name;
        ASSERT_EQ(header.biHeight, p.height) << name;
        const size_t rowBytes = (static_cast<size_t>(p.width) * 3 + 3) & ~size_t{3};
        const std::vector<uint8_t> planes = peerFrame(name, 1, p.layout);
        const std::vector<uint8_t> converted = peerFrame(name, 1, "bgr24");
        const int chromaWidth = (p.width + 1) / 2;
        const int chromaHeight = p.halfHeightChroma ? (p.height + 1) / 2 : p.height;
        ASSERT_EQ(planes.size(), size_t(p.width) * p.height + 2 * size_t(chromaWidth) * chromaHeight) << name;
        const uint8_t* u = planes.data() + size_t(p.width) * p.height;
        const uint8_t* v = u + size_t(chromaWidth) * chromaHeight;
        int worst = 0;
        for (int y = 0; y < p.height; ++y) {
            // Bottom-up: the bitmap's first row is the picture's last.
            const uint8_t* row = bitmap + header.biSize + (p.height - 1 - y) * rowBytes;
            const int c = (p.halfHeightChroma ? y / 2 : y) * chromaWidth;
            for (int x = 0; x < p.width; ++x) {
                uint8_t expected[3];
                if (ourLoop)
                    exactBgr(
                        planes[size_t(y) * p.width + x], u[c + x / 2], v[c + x / 2], p.fullRange, expected);
                else
                    std::memcpy(expected, &converted[(size_t(y) * p.width + x) * 3], 3);
                for (int i = 0; i < 3; ++i)
                    worst = std::max(worst, std::abs(row[3 * x + i] - expected[i]));
            }
        }
        EXPECT_LE(worst, ourLoop ? 1 : 3) << name;
        AVIStreamGetFrameClose(frames);
        AVIStreamRelease(stream);
    }
}

TEST_P(FrameConversion, PicturesDecodedAheadConvertAsOnTheCallersThreadAlone)
{
    // Lanes hand their pictures to the caller's thread, which converts them: at every level (our
    // loop or swscale, with the plain loop finishing rows of widths that are no multiple of 8) the
    // bitmaps must be those of decoding on the caller's thread alone.
    for (const char* layout : {"yuvj420p", "yuvj422p"}) {
        const std::string name = std::string("ahead-") + layout + ".avi";
        ASSERT_EQ(ffmpeg("-f lavfi -i testsrc2=size=150x38:rate=15 -frames:v 12 -c:v mjpeg -q:v 2 -pix_fmt "
                      + std::string(layout) + " " + quote(name)),
            0)
            << name;
        std::vector<std::vector<uint8_t>> alone;
        for (const char* threads : {"1", "3"}) {
            setenv("TORVIK_VIDEO_THREADS", threads, 1);
            PAVISTREAM stream = nullptr;
            ASSERT_EQ(AVIStreamOpenFromFileA(&stream, name.c_str(), streamtypeVIDEO, 0, OF_READ, nullptr),
                AVIERR_OK);
            PGETFRAME frames = AVIStreamGetFrameOpen(stream, nullptr);
            ASSERT_NE(frames, nullptr);
            for (int index = 0; index < 12; ++index) {
                auto bitmap = static_cast<const uint8_t*>(AVIStreamGetFrame(frames, index));
                ASSERT_NE(bitmap, nullptr) << name << ", " << threads << " threads, frame " << index;
                BITMAPINFOHEADER header;
                std::memcpy(&header, bitmap, sizeof header);
                std::vector<uint8_t> bytes(bitmap, bitmap + header.biSize + header.biSizeImage);
                if (alone.size() < 12)
                    alone.push_back(std::move(bytes));
                else
                    EXPECT_EQ(bytes, alone[index]) << name << ", " << threads << " threads, frame " << index;
            }
            AVIStreamGetFrameClose(frames);
            AVIStreamRelease(stream);
        }
        unsetenv("TORVIK_VIDEO_THREADS");
    }
}

TORVIK_AT_EACH_KERNEL_LEVEL(FrameConversion);

}  // namespace
