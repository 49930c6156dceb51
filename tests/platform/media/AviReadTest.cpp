// Reading AVI files through the AVIFile stand-in: stream descriptions, frame-exact decoding in
// any order against the pictures we stored and against ffmpeg's own decode, the 16-bit layout,
// the sound track by sample position, and files that are not what they claim.
#include "MediaFiles.h"
#include "platform/host.h"
#include "platform/media.h"
#include "platform/testing.h"

#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

using namespace mediatest;

namespace {

// Owns what open() and frames() hand out, so a test may leave through a failed ASSERT at any point
// and its streams and decoders are still released.
class AviReadTest : public ::testing::Test {
protected:
    void SetUp() override { AVIFileInit(); }
    void TearDown() override
    {
        // Decoders are closed before the streams they read from, and the library is left last.
        // Faults and the thread setting outlive a test within the process, so they are cleared
        // here as well.
        for (PGETFRAME frames : decoders)
            AVIStreamGetFrameClose(frames);
        for (PAVISTREAM stream : streams)
            AVIStreamRelease(stream);
        AVIFileExit();
        platform::testing::clearFaults();
        unsetenv("TORVIK_VIDEO_THREADS");
    }

    // Uses EXPECT because ASSERT cannot return from a function with a result. A failed open is
    // reported here and gives null, which the caller has to check before going on.
    PAVISTREAM open(const std::string& path, FOURCC type = streamtypeVIDEO)
    {
        PAVISTREAM stream = nullptr;
        EXPECT_EQ(AVIStreamOpenFromFileA(&stream, path.c_str(), type, 0, OF_READ, nullptr), AVIERR_OK)
            << path;
        if (stream)
            streams.push_back(stream);
        return stream;
    }
    // The null format leaves the choice of bitmap layout to the decoder, which is why tests read
    // the bit count from the header they get back.
    PGETFRAME frames(PAVISTREAM stream)
    {
        PGETFRAME decoder = AVIStreamGetFrameOpen(stream, nullptr);
        EXPECT_NE(decoder, nullptr);
        if (decoder)
            decoders.push_back(decoder);
        return decoder;
    }

    std::vector<PAVISTREAM> streams;
    std::vector<PGETFRAME> decoders;
};

// Copies the header out of the untyped buffer, so nothing depends on how that buffer is aligned.
BITMAPINFOHEADER headerOf(const void* bitmap)
{
    BITMAPINFOHEADER header;
    std::memcpy(&header, bitmap, sizeof header);
    return header;
}

// The bitmap's pixel rows turned top-down and unpadded, as ffmpeg prints frames.
std::vector<uint8_t> topDownRows(const void* bitmap)
{
    BITMAPINFOHEADER header = headerOf(bitmap);
    size_t pixelBytes = static_cast<size_t>(header.biWidth) * header.biBitCount / 8;
    // Rounds up to a multiple of four: 161 pixels of 24 bits are 483 bytes, and (483 + 3) & ~3
    // gives 484.
    size_t rowBytes = (pixelBytes + 3) & ~size_t{3};
    // The pixels are taken to follow the header directly, which holds for 24-bit bitmaps without a
    // colour table.
    auto rows = static_cast<const uint8_t*>(bitmap) + header.biSize;
    std::vector<uint8_t> out;
    // The last stored row is the top of the picture, so the copy runs backwards and takes
    // pixelBytes of each row, leaving the padding out. A negative biHeight would give an empty
    // result.
    for (int y = header.biHeight - 1; y >= 0; --y)
        out.insert(out.end(), rows + y * rowBytes, rows + y * rowBytes + pixelBytes);
    return out;
}

TEST_F(AviReadTest, DescribesTheVideoStreamAsTheFileStoresIt)
{
    std::string path = makeAvi("clip.avi", 64, 48, 100, 15);
    ASSERT_FALSE(path.empty());
    PAVISTREAM stream = open(path);
    ASSERT_NE(stream, nullptr);
    AVISTREAMINFOA info{};
    ASSERT_EQ(AVIStreamInfoA(stream, &info, sizeof info), AVIERR_OK);
    EXPECT_EQ(info.fccType, streamtypeVIDEO);
    // Only the quotient is compared, because 15/1 and 30/2 describe the same rate.
    EXPECT_EQ(info.dwRate / static_cast<double>(info.dwScale), 15.0);
    EXPECT_EQ(info.dwLength, 100u);
    EXPECT_EQ(info.rcFrame.right - info.rcFrame.left, 64);
    EXPECT_EQ(info.rcFrame.bottom - info.rcFrame.top, 48);
    // At 15 frames a second, sample 30 starts at 30 / 15 = 2 seconds. The other way, 2500 ms is
    // 37.5 samples and rounds down to 37.
    EXPECT_EQ(AVIStreamSampleToTime(stream, 30), 2000);
    EXPECT_EQ(AVIStreamTimeToSample(stream, 2500), 37);
}

TEST_F(AviReadTest, EveryFrameInAnyOrderIsTheStoredPicture)
{
    std::string path = makeAvi("order.avi", 40, 30, 60, 15);
    ASSERT_FALSE(path.empty());
    PGETFRAME decoder = frames(open(path));
    ASSERT_NE(decoder, nullptr);
    // The order mixes single steps, jumps ahead to 37, jumps back to 5, the last frame followed by
    // the one before it, and a return to the first. A decoder that only reads forward, or keeps a
    // wrong position after a jump, would show another frame's picture.
    for (int index : {0, 1, 2, 37, 5, 59, 58, 20, 21, 0}) {
        void* bitmap = AVIStreamGetFrame(decoder, index);
        ASSERT_NE(bitmap, nullptr) << index;
        BITMAPINFOHEADER header = headerOf(bitmap);
        ASSERT_EQ(header.biBitCount, 24);
        ASSERT_EQ(header.biWidth, 40);
        ASSERT_EQ(header.biHeight, 30);
        std::vector<uint8_t> rows = topDownRows(bitmap);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                uint32_t c = testColor(index, x, y);
                // topDownRows has removed the padding, so pixels are addressed without a row
                // stride. The bytes lie as blue, green, red, while testColor puts red in the
                // highest of its three bytes.
                const uint8_t* p = &rows[(y * 40 + x) * 3];
                ASSERT_EQ((p[2] << 16) | (p[1] << 8) | p[0], static_cast<int>(c))
                    << index << " " << x << "," << y;
            }
    }
    EXPECT_EQ(AVIStreamGetFrame(decoder, 60), nullptr) << "one past the end";
    EXPECT_EQ(AVIStreamGetFrame(decoder, -1), nullptr);
}

TEST_F(AviReadTest, OddWidthsPadEachRowToFourBytes)
{
    std::string path = makeAvi("odd.avi", 161, 10, 3, 15);
    ASSERT_FALSE(path.empty());
    void* bitmap = AVIStreamGetFrame(frames(open(path)), 2);
    ASSERT_NE(bitmap, nullptr);
    BITMAPINFOHEADER header = headerOf(bitmap);
    // 161 pixels take 483 bytes and one byte of padding, so ten rows are 4840 bytes.
    EXPECT_EQ(header.biSizeImage, 484u * 10);
    // 40 is the size of a BITMAPINFOHEADER. The rows are read raw here, because topDownRows would
    // hide the padding this test is about.
    auto rows = static_cast<const uint8_t*>(bitmap) + 40;
    // The bottom row comes first; its first pixel is that of y = 9.
    EXPECT_EQ((rows[2] << 16) | (rows[1] << 8) | rows[0], static_cast<int>(testColor(2, 0, 9)));
    EXPECT_EQ(rows[483], 0) << "padding";
}

TEST_F(AviReadTest, SixteenBitSourcesDecodeToFiveFiveFive)
{
    std::string path = makeAvi("r555.avi", 161, 12, 4, 15, "rawvideo", true);
    ASSERT_FALSE(path.empty());
    void* bitmap = AVIStreamGetFrame(frames(open(path)), 3);
    ASSERT_NE(bitmap, nullptr);
    BITMAPINFOHEADER header = headerOf(bitmap);
    ASSERT_EQ(header.biBitCount, 16);
    auto rows = static_cast<const uint8_t*>(bitmap) + 40;
    // 161 pixels of two bytes are 322, and the next multiple of four is 324.
    const size_t rowBytes = 324;  // 161 pixels and one filler pixel
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 161; ++x) {
            // Row y of the picture is stored as row 11 - y, since the bitmap is bottom-up with
            // twelve rows. Each pixel is two bytes, the low one first.
            const uint8_t* p = rows + (11 - y) * rowBytes + x * 2;
            ASSERT_EQ(p[0] | (p[1] << 8), testPixel555(3, x, y)) << x << "," << y;
        }
}

TEST_F(AviReadTest, CompressedFramesMatchFfmpegsOwnDecode)
{
    // Intra frames (MJPEG) and a codec of predicted frames (MPEG-4 with B-frames, key frames
    // every 10), each frame asked for out of order, decoded on the caller's thread alone and on three.
    for (const char* codec : {"mjpeg", "mpeg4 -g 10 -bf 2"}) {
        std::string path = makeAvi("coded.avi", 64, 48, 30, 15, codec);
        ASSERT_FALSE(path.empty()) << codec;
        for (const char* threads : {"1", "3"}) {
            // The count is set before the stream and its decoder are opened, so that each decoder
            // is made under the number being tested.
            setenv("TORVIK_VIDEO_THREADS", threads, 1);
            PGETFRAME decoder = frames(open(path));
            // Going from 29 back to 3 forces a seek, 4 then follows directly, and 17 lies between
            // the key frames at 10 and 20, so with predicted frames it can only be reached by
            // decoding onward from 10.
            for (int index : {29, 3, 4, 17, 12, 0}) {
                void* bitmap = AVIStreamGetFrame(decoder, index);
                ASSERT_NE(bitmap, nullptr) << codec << " frame " << index;
                // bgr24 has the byte order of a 24-bit bitmap, so the two pictures compare byte by
                // byte.
                std::vector<uint8_t> peer = peerFrame(path, index, "bgr24");
                std::vector<uint8_t> ours = topDownRows(bitmap);
                // Must hold before the loop, which indexes peer by the size of ours.
                ASSERT_EQ(ours.size(), peer.size());
                // Both convert the decoder's YUV with swscale; allow for a different rounding of chroma.
                int worst = 0;
                // Keeps the largest difference over the picture, so a failure reports one number
                // and not thousands of bytes.
                for (size_t i = 0; i < ours.size(); ++i)
                    worst = std::max(worst, std::abs(ours[i] - peer[i]));
                EXPECT_LE(worst, 3) << codec << " frame " << index << ", " << threads << " threads";
            }
        }
    }
}

TEST_F(AviReadTest, SequentialAndScatteredRequestsGiveTheSameFrames)
{
    // Intra frames decode on as many lanes as there are decoding threads, the caller's among them:
    // every order on every number of threads must give the same pictures.
    std::string path = makeAvi("lanes.avi", 48, 32, 40, 15, "mjpeg");
    ASSERT_FALSE(path.empty());
    // The reference pictures come from a single thread reading in order, the case with the least
    // room for mixing frames up.
    setenv("TORVIK_VIDEO_THREADS", "1", 1);
    PGETFRAME inOrder = frames(open(path));
    std::vector<std::vector<uint8_t>> pictures;
    for (int index = 0; index < 40; ++index) {
        void* bitmap = AVIStreamGetFrame(inOrder, index);
        ASSERT_NE(bitmap, nullptr) << index;
        pictures.push_back(topDownRows(bitmap));
        if (index > 0) {
            // If neighbouring frames looked alike, a decoder handing out the previous frame would
            // pass the comparisons below.
            EXPECT_NE(pictures[index], pictures[index - 1]) << "frame " << index << " is a frame of its own";
        }
    }
    // Settings that are no number of threads ("0", "many") leave the default.
    for (const char* threads : {"1", "2", "3", "8", "0", "many"}) {
        setenv("TORVIK_VIDEO_THREADS", threads, 1);
        PGETFRAME sequential = frames(open(path));
        for (int index = 0; index < 40; ++index) {
            void* bitmap = AVIStreamGetFrame(sequential, index);
            ASSERT_NE(bitmap, nullptr) << threads << " threads, frame " << index;
            EXPECT_EQ(topDownRows(bitmap), pictures[index]) << threads << " threads, frame " << index;
        }
        // A fresh decoder, so the scattered requests cannot profit from frames the sequential run
        // has already decoded. Decoders stay open until TearDown, which leaves thirteen of them on
        // this file by the end.
        PGETFRAME scattered = frames(open(path));
        // Starts at the last frame, then mixes short runs such as 0 to 3 with jumps, and asks for
        // 30 again right after 31, where a decoder reading ahead has already moved past it.
        for (int index : {39, 0, 1, 2, 3, 20, 21, 5, 38, 6, 7, 8, 30, 31, 30}) {
            void* bitmap = AVIStreamGetFrame(scattered, index);
            ASSERT_NE(bitmap, nullptr) << threads << " threads, frame " << index;
            EXPECT_EQ(topDownRows(bitmap), pictures[index]) << threads << " threads, frame " << index;
        }
    }
}

TEST_F(AviReadTest, NamesOutsideAsciiOpen)
{
    // Names are UTF-8 on this platform, and travel as UTF-16 through the multimedia streams.
    std::string name = "cl\xC3\xAFp-\xF0\x9F\x8E\xAC.avi";
    ASSERT_FALSE(makeAvi(name, 16, 16, 2, 15).empty());
    EXPECT_NE(open(name), nullptr);
    WCHAR wide[16];
    // The length of -1 includes the terminating zero: five units up to the dash, two for the
    // surrogate pair, four for ".avi" and one for the zero make 12. A buffer of 11 is therefore
    // one short.
    ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, name.c_str(), -1, wide, 16), 12)
        << "the clapper is a surrogate pair";
    EXPECT_EQ(wide[2], 0xEF);
    // The character is U+1F3AC. Less 0x10000 that is 0xF3AC, whose upper bits 0x3C give 0xD83C and
    // whose lower ten bits 0x3AC give 0xDFAC.
    EXPECT_EQ(wide[5], 0xD83C);
    EXPECT_EQ(wide[6], 0xDFAC);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, name.c_str(), -1, wide, 11), 0) << "too small";
    // 0xC3 announces a two-byte character, but the string ends there.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "bad\xC3", -1, wide, 16), 0) << "malformed";
}

TEST_F(AviReadTest, TheSharedSampleFileDecodesLikeFfmpeg)
{
    std::string path = testsupport::testData("avi/vidsrc/test.avi").string();
    PAVISTREAM stream = open(path);
    ASSERT_NE(stream, nullptr);
    AVISTREAMINFOA info{};
    AVIStreamInfoA(stream, &info, sizeof info);
    EXPECT_EQ(info.dwLength, 48u);
    EXPECT_EQ(info.rcFrame.right, 64);
    PGETFRAME decoder = frames(stream);
    for (int index : {0, 47, 12}) {
        void* bitmap = AVIStreamGetFrame(decoder, index);
        ASSERT_NE(bitmap, nullptr);
        // Compared exactly, without the tolerance that CompressedFramesMatchFfmpegsOwnDecode
        // allows.
        EXPECT_EQ(topDownRows(bitmap), peerFrame(path, index, "bgr24")) << index;
    }
    EXPECT_EQ(AVIStreamGetFrame(decoder, 48), nullptr);
}

TEST_F(AviReadTest, TheSoundTrackReadsByPosition)
{
    // Two seconds at 22050 Hz are 44100 positions, and each holds two 16-bit channels, so one
    // position is four bytes.
    std::string path = makeAvi("sound.avi", 32, 24, 30, 15, "rawvideo", false,
        "-f lavfi -i 'sine=frequency=330:sample_rate=22050:duration=2' -c:a pcm_s16le -ac 2");
    ASSERT_FALSE(path.empty());
    PAVISTREAM audio = open(path, streamtypeAUDIO);
    ASSERT_NE(audio, nullptr);
    WAVEFORMATEX format{};
    LONG size = 0;
    // A null buffer asks only for the size of the format. At least 16 bytes are expected, which is
    // a PCM format without the trailing size field of WAVEFORMATEX.
    ASSERT_EQ(AVIStreamReadFormat(audio, 0, nullptr, &size), AVIERR_OK);
    EXPECT_GE(size, 16);
    // The size is read as well as written by the call, so it is set again to the room there really
    // is.
    size = sizeof format;
    ASSERT_EQ(AVIStreamReadFormat(audio, AVIStreamStart(audio), &format, &size), AVIERR_OK);
    EXPECT_EQ(format.wFormatTag, WAVE_FORMAT_PCM);
    EXPECT_EQ(format.nChannels, 2);
    EXPECT_EQ(format.nSamplesPerSec, 22050u);
    EXPECT_EQ(format.wBitsPerSample, 16);
    EXPECT_EQ(format.nBlockAlign, 4);

    std::vector<int16_t> peer = peerSound(path, 2);
    ASSERT_EQ(peer.size(), 2u * 44100);
    // Reads from the start, then from the middle and back again, each compared with the peer.
    for (LONG start : {0, 12345, 40000, 100, 44000}) {
        std::vector<int16_t> got(2 * 1000);
        LONG bytes = 0;
        LONG samples = 0;
        // Start and count are positions, not bytes: 1000 positions fill exactly the 4000 bytes
        // offered.
        ASSERT_EQ(AVIStreamRead(audio, start, 1000, got.data(), 4000, &bytes, &samples), AVIERR_OK);
        // A read across the end is shortened, not refused: from 44000 only 100 positions are left.
        LONG expected = std::min<LONG>(1000, 44100 - start);
        ASSERT_EQ(samples, expected) << start;
        ASSERT_EQ(bytes, expected * 4);
        // Channels are interleaved, so position start begins at peer[start * 2], and i / 2 turns
        // the index back into a position for the message.
        for (LONG i = 0; i < expected * 2; ++i)
            ASSERT_EQ(got[i], peer[start * 2 + i]) << "sample " << start << "+" << i / 2;
    }
    // Starts at -1, so the 0 expected below has to be written by the call. Reading at the very end
    // succeeds with nothing, and the sample count may be left out.
    LONG bytes = -1;
    std::vector<int16_t> tail(8);
    EXPECT_EQ(AVIStreamRead(audio, 44100, 4, tail.data(), 16, &bytes, nullptr), AVIERR_OK);
    EXPECT_EQ(bytes, 0) << "the end of the track";
    // Three bytes cannot hold even one position of four.
    EXPECT_EQ(AVIStreamRead(audio, 0, 4, tail.data(), 3, &bytes, nullptr), AVIERR_BUFFERTOOSMALL);
}

TEST_F(AviReadTest, FilesThatAreNotAviOrLackTheStreamAreRefused)
{
    testsupport::writeText("text.avi", "this is not a video file at all, only words");
    std::string clip = makeAvi("silent.avi", 16, 16, 2, 15);
    ASSERT_FALSE(clip.empty());
    // A video that ffmpeg itself wrote and can read, but in another container, so the refusal has
    // to come from the container and not from unreadable contents.
    ASSERT_EQ(ffmpeg("-f lavfi -i testsrc=size=16x16:rate=15 -frames:v 2 clip.mkv"), 0);
    struct Case {
        const char* path;
        FOURCC type;
        HRESULT result;
    };
    for (const Case& c : {Case{"missing.avi", streamtypeVIDEO, AVIERR_FILEOPEN},
             Case{"text.avi", streamtypeVIDEO, AVIERR_BADFORMAT},
             Case{"clip.mkv", streamtypeVIDEO, AVIERR_BADFORMAT},
             Case{"silent.avi", streamtypeAUDIO, AVIERR_NODATA}}) {
        // Starts as a non-null value, so the check below proves that a failed open sets the result
        // to null.
        PAVISTREAM stream = reinterpret_cast<PAVISTREAM>(1);
        EXPECT_EQ(AVIStreamOpenFromFileA(&stream, c.path, c.type, 0, OF_READ, nullptr), c.result) << c.path;
        EXPECT_EQ(stream, nullptr);
    }
}

TEST_F(AviReadTest, TruncatedFilesEndEarlyAndDamagedOnesNeverCrash)
{
    std::string path = makeAvi("whole.avi", 32, 24, 40, 15);
    ASSERT_FALSE(path.empty());
    std::vector<uint8_t> whole = testsupport::readFile(path);
    // Cut in the middle of the frames: the index is gone, the frames before the cut remain.
    std::vector<uint8_t> cut(whole.begin(), whole.begin() + whole.size() / 2);
    testsupport::writeFile("cut.avi", cut);
    PAVISTREAM stream = nullptr;
    // A cut file may be refused or opened, and either is accepted. Calling the function directly
    // avoids the expectation of success inside open(); the handles still go into the fixture's
    // lists for release.
    if (AVIStreamOpenFromFileA(&stream, "cut.avi", streamtypeVIDEO, 0, OF_READ, nullptr) == AVIERR_OK) {
        streams.push_back(stream);
        PGETFRAME decoder = AVIStreamGetFrameOpen(stream, nullptr);
        if (decoder) {
            decoders.push_back(decoder);
            void* first = AVIStreamGetFrame(decoder, 0);
            ASSERT_NE(first, nullptr);
            // The first byte is the blue of the top left pixel, which is the lowest byte of
            // testColor.
            EXPECT_EQ(topDownRows(first)[0], testColor(0, 0, 0) & 0xFF);
            EXPECT_EQ(AVIStreamGetFrame(decoder, 39), nullptr) << "past the cut";
        }
    }
    // Lying sizes and counts: every byte of the headers in turn set to 0xFF.
    for (size_t at = 4; at < 400 && at < whole.size(); at += 3) {
        // Each round starts from an undamaged copy, so only one place is wrong at a time. Offset 4
        // leaves the leading "RIFF" whole.
        std::vector<uint8_t> damaged = whole;
        damaged[at] = 0xFF;
        // The pair reads as 0x7FFF in little-endian order. In the upper half of a 32-bit size it
        // gives 0x7FFF0000 or more, huge but still positive when signed. Steps of three shift the
        // pair across field boundaries.
        damaged[at + 1] = 0x7F;
        testsupport::writeFile("damaged.avi", damaged);
        PAVISTREAM s = nullptr;
        if (AVIStreamOpenFromFileA(&s, "damaged.avi", streamtypeVIDEO, 0, OF_READ, nullptr) != AVIERR_OK)
            continue;
        AVISTREAMINFOA info{};
        AVIStreamInfoA(s, &info, sizeof info);
        if (PGETFRAME decoder = AVIStreamGetFrameOpen(s, nullptr)) {
            // The results are ignored on purpose, since surviving the calls is the test. The
            // length comes from the damaged header, so the last index may be enormous or, for a
            // length of 0, -1.
            for (LONG i : {LONG{0}, LONG{1}, LONG{39}, static_cast<LONG>(info.dwLength) - 1})
                AVIStreamGetFrame(decoder, i);
            // Released in each round and not through the fixture, because the loop runs up to 132
            // times.
            AVIStreamGetFrameClose(decoder);
        }
        AVIStreamRelease(s);
    }
}

TEST_F(AviReadTest, InjectedFaultsComeBackUnchanged)
{
    std::string path = makeAvi("fault.avi", 16, 16, 2, 15);
    ASSERT_FALSE(path.empty());
    platform::testing::failNext("AVIStreamOpenFromFileA", AVIERR_MEMORY);
    PAVISTREAM stream = nullptr;
    EXPECT_EQ(
        AVIStreamOpenFromFileA(&stream, path.c_str(), streamtypeVIDEO, 0, OF_READ, nullptr), AVIERR_MEMORY);
    platform::testing::failNext("AVIStreamGetFrameOpen", E_FAIL);
    // open() runs first and has to succeed, which shows that the fault set for
    // AVIStreamOpenFromFileA was used up by one call. This function returns a pointer, so its
    // fault shows as null.
    EXPECT_EQ(AVIStreamGetFrameOpen(open(path), nullptr), nullptr);
}

}  // namespace
