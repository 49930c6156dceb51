// MJPEG frames decoded by libjpeg-turbo straight into the frame decoder's bitmap, against
// ffmpeg's own decode and conversion of the same frames and against our FFmpeg path (forced
// through the media part's switch): 4:2:0, 4:2:2 and 4:4:4, sizes that end inside the JPEG
// blocks, on one thread and on several. Frames without Huffman tables (as AVI's MJPEG often
// stores them) decode as those with; a frame libjpeg-turbo refuses is FFmpeg's, and so are the
// frames of a stream in the limited range.
#include "media/JpegPictures.h"
#include "MediaFiles.h"
#include "platform/media.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

using namespace mediatest;

namespace {

using Bitmap = std::vector<uint8_t>;

class JpegPicturesTest : public ::testing::Test {
protected:
    void SetUp() override { AVIFileInit(); }
    void TearDown() override
    {
        platform::media::useTurboJpeg(true);
        unsetenv("TORVIK_VIDEO_THREADS");
        AVIFileExit();
    }

    // The `count` frames of `path` (header included), by libjpeg-turbo or by FFmpeg alone, on
    // `threads`.
    static std::vector<Bitmap> decodeAll(
        const std::string& path, LONG count, bool turbo, const char* threads = "1")
    {
        platform::media::useTurboJpeg(turbo);
        setenv("TORVIK_VIDEO_THREADS", threads, 1);
        std::vector<Bitmap> bitmaps;
        PAVISTREAM stream = nullptr;
        EXPECT_EQ(
            AVIStreamOpenFromFileA(&stream, path.c_str(), streamtypeVIDEO, 0, OF_READ, nullptr), AVIERR_OK)
            << path;
        if (!stream)
            return bitmaps;
        PGETFRAME frames = AVIStreamGetFrameOpen(stream, nullptr);
        EXPECT_NE(frames, nullptr) << path;
        for (LONG index = 0; frames && index < count; ++index) {
            auto bitmap = static_cast<const uint8_t*>(AVIStreamGetFrame(frames, index));
            EXPECT_NE(bitmap, nullptr) << path << ", frame " << index;
            if (!bitmap)
                break;
            BITMAPINFOHEADER header;
            std::memcpy(&header, bitmap, sizeof header);
            bitmaps.emplace_back(bitmap, bitmap + header.biSize + header.biSizeImage);
        }
        if (frames)
            AVIStreamGetFrameClose(frames);
        AVIStreamRelease(stream);
        return bitmaps;
    }
};

BITMAPINFOHEADER headerOf(const Bitmap& bitmap)
{
    BITMAPINFOHEADER header{};
    std::memcpy(&header, bitmap.data(), sizeof header);
    return header;
}

// The largest difference of any channel of any pixel, padding left out; -1 when the sizes differ.
int worstDifference(const Bitmap& a, const Bitmap& b)
{
    BITMAPINFOHEADER header = headerOf(a);
    if (a.size() != b.size() || std::memcmp(&header, b.data(), sizeof header) != 0)
        return -1;
    const size_t rowBytes = (static_cast<size_t>(header.biWidth) * 3 + 3) & ~size_t{3};
    int worst = 0;
    for (LONG y = 0; y < header.biHeight; ++y)
        for (size_t i = 0; i < size_t(header.biWidth) * 3; ++i) {
            size_t at = header.biSize + y * rowBytes + i;
            worst = std::max(worst, std::abs(a[at] - b[at]));
        }
    return worst;
}

// ffmpeg's own decode and conversion of frame `index` as one of our bitmaps (bottom-up, padded).
Bitmap peerBitmap(const std::string& path, int index, const BITMAPINFOHEADER& header)
{
    std::vector<uint8_t> rows = peerFrame(path, index, "bgr24");
    const size_t rowBytes = (static_cast<size_t>(header.biWidth) * 3 + 3) & ~size_t{3};
    Bitmap bitmap(header.biSize + rowBytes * header.biHeight, 0);
    std::memcpy(bitmap.data(), &header, sizeof header);
    if (rows.size() != size_t(header.biWidth) * 3 * header.biHeight)
        return {};
    for (LONG y = 0; y < header.biHeight; ++y)
        std::memcpy(bitmap.data() + header.biSize + (header.biHeight - 1 - y) * rowBytes,
            rows.data() + y * size_t(header.biWidth) * 3, size_t(header.biWidth) * 3);
    return bitmap;
}

// The size given to the encoder too: it rounds odd ones down otherwise.
std::string makeMjpeg(const std::string& name, const char* layout, int width, int height, int frames,
    const std::string& more = "")
{
    std::string size = std::to_string(width) + "x" + std::to_string(height);
    if (ffmpeg("-f lavfi -i testsrc2=size=" + size + ":rate=15 -frames:v " + std::to_string(frames) + " -s "
            + size + " -c:v mjpeg -q:v 2 " + more + " -pix_fmt " + layout + " " + quote(name))
        != 0)
        return "";
    return name;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// The offsets of every JPEG marker `code` in the frames of an AVI (after its 'movi' list).
std::vector<size_t> markers(const std::string& avi, unsigned char code)
{
    std::vector<size_t> found;
    const std::string marker{'\xff', static_cast<char>(code)};
    for (size_t at = avi.find(marker, avi.find("movi")); at != std::string::npos;
         at = avi.find(marker, at + 2))
        found.push_back(at);
    return found;
}

TEST_F(JpegPicturesTest, FramesMatchFfmpegsOwnDecodeAndOurFfmpegPath)
{
    struct Clip {
        const char* layout;
        int width, height;
        // Whether ffmpeg's own conversion replicates chroma too: at odd widths of 4:2:0 swscale
        // interpolates it instead.
        bool peerReplicates;
    };
    for (const Clip& c :
        {Clip{"yuvj420p", 150, 38, true}, Clip{"yuvj420p", 161, 37, false}, Clip{"yuvj422p", 150, 38, true},
            Clip{"yuvj444p", 161, 37, true}, Clip{"yuvj420p", 20, 10, true}}) {
        const std::string name
            = std::string(c.layout) + "-" + std::to_string(c.width) + "x" + std::to_string(c.height) + ".avi";
        ASSERT_EQ(makeMjpeg(name, c.layout, c.width, c.height, 3), name);
        std::vector<Bitmap> turbo = decodeAll(name, 3, true);
        std::vector<Bitmap> ffmpegPath = decodeAll(name, 3, false);
        ASSERT_EQ(turbo.size(), 3u) << name;
        ASSERT_EQ(ffmpegPath.size(), 3u) << name;
        for (int index = 0; index < 3; ++index) {
            BITMAPINFOHEADER header = headerOf(turbo[index]);
            EXPECT_EQ(header.biWidth, c.width) << name;
            EXPECT_EQ(header.biHeight, c.height) << name;
            EXPECT_EQ(header.biBitCount, 24) << name;
            // Both decode the same blocks with inverse transforms and conversions of their own, and
            // both replicate chroma.
            if (c.peerReplicates) {
                int fromPeer = worstDifference(turbo[index], peerBitmap(name, index, header));
                EXPECT_GE(fromPeer, 0) << name << " " << index;
                EXPECT_LE(fromPeer, 4) << name << " " << index;
            }
            int fromOurs = worstDifference(turbo[index], ffmpegPath[index]);
            EXPECT_GE(fromOurs, 0) << name << " " << index;
            EXPECT_LE(fromOurs, 4) << name << " " << index;
        }
    }
}

TEST_F(JpegPicturesTest, FramesDecodedAheadOnOtherThreadsAreThoseOfTheCallersThreadAlone)
{
    const std::string name = makeMjpeg("ahead.avi", "yuvj420p", 150, 38, 12);
    ASSERT_FALSE(name.empty());
    std::vector<Bitmap> alone = decodeAll(name, 12, true, "1");
    ASSERT_EQ(alone.size(), 12u);
    std::vector<Bitmap> ahead = decodeAll(name, 12, true, "3");
    EXPECT_EQ(ahead, alone);
    // Rows of 150 pixels end in two bytes of padding, zero in every bitmap.
    for (const Bitmap& bitmap : ahead)
        for (size_t row = 0; row < 38; ++row)
            EXPECT_EQ(bitmap[40 + row * 452 + 450] | bitmap[40 + row * 452 + 451], 0) << row;
}

TEST_F(JpegPicturesTest, FramesWithoutHuffmanTablesDecodeWithTheStandardOnes)
{
    const std::string name = makeMjpeg("tables.avi", "yuvj420p", 150, 38, 3, "-huffman default");
    ASSERT_FALSE(name.empty());
    // ffmpeg writes the standard tables here; a comment's marker in place of theirs hides them, as
    // AVI's MJPEG leaves them out.
    std::string avi = readFile(name);
    std::vector<size_t> tables = markers(avi, 0xc4);
    ASSERT_GE(tables.size(), 3u);
    for (size_t at : tables)
        avi[at + 1] = '\xfe';
    writeFile("no-tables.avi", avi);
    std::vector<Bitmap> with = decodeAll(name, 3, true);
    ASSERT_EQ(with.size(), 3u);
    EXPECT_EQ(decodeAll("no-tables.avi", 3, true), with);
    // libjpeg-turbo decoded them, not FFmpeg: its pictures differ from FFmpeg's a little.
    std::vector<Bitmap> ffmpegPath = decodeAll(name, 3, false);
    ASSERT_EQ(ffmpegPath.size(), 3u);
    EXPECT_NE(ffmpegPath[1], with[1]);
    EXPECT_EQ(decodeAll("no-tables.avi", 3, false), ffmpegPath);
}

TEST_F(JpegPicturesTest, AFrameLibjpegTurboRefusesIsFfmpegsAndTheOthersStayItsOwn)
{
    const std::string name = makeMjpeg("damaged.avi", "yuvj420p", 150, 38, 3);
    ASSERT_FALSE(name.empty());
    // An end-of-picture marker inside the second frame's entropy-coded data: libjpeg-turbo
    // warns of the early end, FFmpeg decodes what comes before it.
    std::string avi = readFile(name);
    std::vector<size_t> scans = markers(avi, 0xda);
    ASSERT_EQ(scans.size(), 3u);
    const size_t inside = scans[1] + 40;
    avi[inside] = '\xff';
    avi[inside + 1] = '\xd9';
    writeFile("damaged-2.avi", avi);
    std::vector<Bitmap> intact = decodeAll(name, 3, true);
    std::vector<Bitmap> damaged = decodeAll("damaged-2.avi", 3, true);
    std::vector<Bitmap> damagedByFfmpeg = decodeAll("damaged-2.avi", 3, false);
    ASSERT_EQ(intact.size(), 3u);
    ASSERT_EQ(damaged.size(), 3u);
    ASSERT_EQ(damagedByFfmpeg.size(), 3u);
    EXPECT_EQ(damaged[0], intact[0]);
    EXPECT_EQ(damaged[1], damagedByFfmpeg[1]);
    EXPECT_NE(damaged[1], intact[1]);
    EXPECT_EQ(damaged[2], intact[2]);
}

TEST_F(JpegPicturesTest, LimitedRangeStreamsAreFfmpegsToConvert)
{
    // ffmpeg's encoder marks such pictures in a comment of its own, which FFmpeg's decoder reads.
    const std::string name = makeMjpeg("limited.avi", "yuv420p", 150, 38, 3, "-strict -1");
    ASSERT_FALSE(name.empty());
    ASSERT_EQ(probe(name, "color_range"), "tv");
    std::vector<Bitmap> ffmpegPath = decodeAll(name, 3, false);
    ASSERT_EQ(ffmpegPath.size(), 3u);
    EXPECT_EQ(decodeAll(name, 3, true), ffmpegPath);
}

}  // namespace
