// streamAudioFile and its AudioFileFilter: MP3 and Ogg files made by ffmpeg decode as ffmpeg
// decodes them, play through a stream that ends by itself, and files that cannot be read or
// steps that fail give no stream.
#include "VideoFixture.h"
#include "sound/AudioFileFilter.h"

#include <thread>

using namespace videotest;

namespace {

using AudioFileTest = VideoFixture;

// Has ffmpeg make short sound files and decodes them through AudioFileFilter, sample by sample
// against mediatest::peerSound. It then plays one through streamAudioFile on the virtual sound
// device, where the test itself moves both the rendered sound and the clock. Last come unreadable
// files and injected failures: the filter object still exists and reports a negative error, while
// streamAudioFile answers null for the same cause.
TEST_F(AudioFileTest, TheFilterGivesWhatFfmpegDecodes)
{
    struct Case {
        const char* name;
        const char* encode;
        int channels;
    };
    // One stereo and one mono case, so a filter that assumed a fixed channel count would fail one
    // of them.
    for (const Case& c : {Case{"tone.mp3", "-c:a libmp3lame", 2}, Case{"tone.ogg", "-c:a libvorbis", 1}}) {
        ASSERT_EQ(mediatest::ffmpeg(
                      std::string("-f lavfi -i 'sine=frequency=660:sample_rate=22050:duration=1' -ac ")
                      + std::to_string(c.channels) + " " + c.encode + " " + c.name),
            0);
        AudioFileFilter filter(c.name);
        ASSERT_EQ(filter.error(), 0) << c.name;
        EXPECT_EQ(filter.pcmFormat().nSamplesPerSec, 22050u);
        EXPECT_EQ(filter.pcmFormat().nChannels, c.channels);
        std::vector<int16_t> ours;
        std::vector<char> buffer(3000);
        // A negative result would end the loop just like the end of the file; the size comparison
        // below then shows the missing samples.
        for (int n; (n = filter.read(buffer.data(), static_cast<int>(buffer.size()))) > 0;) {
            // Each read must end on a whole sample frame: 4 bytes for the stereo file, 2 for the
            // mono one.
            EXPECT_EQ(n % (2 * c.channels), 0);
            auto samples = reinterpret_cast<const int16_t*>(buffer.data());
            // n counts bytes and the samples are 16 bits wide, so a full read of 3000 bytes adds
            // 1500 samples.
            ours.insert(ours.end(), samples, samples + n / 2);
        }
        EXPECT_EQ(filter.read(buffer.data(), 3000), 0) << "stays at the end";
        std::vector<int16_t> peer = mediatest::peerSound(c.name, c.channels);
        // Stops here on a difference, because the loop below indexes both vectors with the same i.
        ASSERT_EQ(ours.size(), peer.size()) << c.name;
        for (size_t i = 0; i < ours.size(); ++i)
            ASSERT_LE(std::abs(ours[i] - peer[i]), 1) << c.name << " sample " << i;
    }
}

TEST_F(AudioFileTest, TheStreamPlaysTheFileAndEndsByItself)
{
    // 44100 Hz stereo is the format the fixture gives the device, so the captured samples can be
    // compared with the decoded file one to one.
    ASSERT_EQ(mediatest::ffmpeg(
                  "-f lavfi -i 'sine=frequency=440:sample_rate=44100:duration=0.4' -ac 2 -c:a libvorbis "
                  "short.ogg"),
        0);
    SoundBuffer* stream = streamAudioFile("short.ogg", 3);
    ASSERT_NE(stream, nullptr);
    EXPECT_STREQ(stream->getTypeName(), "SoundBuffer");
    // Read before play, so that buffer writes made during play itself count towards the two
    // awaited below.
    uint64_t before = audio::unlockCount();
    ASSERT_EQ(stream->play(0), 0);
    ASSERT_TRUE(waitFor([&] { return audio::unlockCount() >= before + 2; }));
    // At most 12 steps of 100 ms, 1.2 s of virtual time for a 0.4 s file.
    for (int k = 0; k < 12 && stream->isPlaying(); ++k) {
        audio::render(100);
        platform::testing::advance(100);
        // Gives the stream up to 300 ms of real time to notice the end. A timeout here is no
        // failure, the next step simply renders more.
        waitFor([&] { return !stream->isPlaying(); }, 300);
    }
    ASSERT_TRUE(waitFor([&] { return stream->isPlaying() == 0; })) << "the stream ended with the file";
    std::vector<int16_t> out = audio::capturedSamples();
    std::vector<int16_t> track = mediatest::peerSound("short.ogg", 2);
    size_t first = 0;
    // Leading zeros are skipped in the capture and in the track alike, which lines both up at
    // their first audible sample whatever silence came before.
    while (first < out.size() && out[first] == 0)
        ++first;
    size_t start = 0;
    while (start < track.size() && track[start] == 0)
        ++start;
    // Keeps out[first + i] in range: with first 500, start 2 and a track of 35280 samples, the
    // capture needs at least 35778.
    ASSERT_GE(out.size(), first + (track.size() - start));
    // The step is odd, so in interleaved stereo the checks alternate between the two channels.
    for (size_t i = 0; i + start < track.size(); i += 7)
        ASSERT_LE(std::abs(out[first + i] - track[start + i]), 1) << i;
    stream->release();
}

TEST_F(AudioFileTest, FilesThatCannotBeReadAndFailedStepsGiveNoStream)
{
    testsupport::writeText("words.mp3", "only words, no sound");
    ASSERT_EQ(
        mediatest::ffmpeg("-f lavfi -i testsrc=size=16x16:rate=10 -frames:v 2 -c:v mjpeg picture.avi"), 0);
    // A missing file, a file without any media and a video without sound all end in the same
    // error.
    for (const char* name : {"missing.ogg", "words.mp3", "picture.avi"}) {
        EXPECT_EQ(streamAudioFile(name, 0), nullptr) << name;
        EXPECT_EQ(AudioFileFilter(name).error(), -3) << name;
    }
    EXPECT_EQ(streamAudioFile(nullptr, 0), nullptr);
    ASSERT_EQ(mediatest::ffmpeg("-f lavfi -i 'sine=duration=0.2' fine.ogg"), 0);
    struct Case {
        const char* operation;
        int error;
    };
    // A failure while the multimedia stream is being set up gives -2, one while the file is being
    // opened gives -3.
    for (const Case& c : {Case{"IAMMultiMediaStream::Initialize", -2},
             Case{"IAMMultiMediaStream::AddMediaStream", -2}, Case{"IAMMultiMediaStream::OpenFile", -3}}) {
        platform::testing::failNext(c.operation, E_FAIL);
        EXPECT_EQ(AudioFileFilter("fine.ogg").error(), c.error) << c.operation;
        // Armed again because the filter built above has used up the first failure.
        platform::testing::failNext(c.operation, E_FAIL);
        EXPECT_EQ(streamAudioFile("fine.ogg", 0), nullptr) << c.operation;
    }
    // A thread that has not initialised the object runtime cannot make the multimedia stream.
    int error = 0;
    // The fixture called CoInitializeEx only on the test's own thread. join comes before error is
    // read, so the two threads never touch it at once.
    std::thread([&] { error = AudioFileFilter("fine.ogg").error(); }).join();
    EXPECT_EQ(error, -1);
    // The same file gives a stream once no failure is pending, so the nulls above came from the
    // injected faults.
    SoundBuffer* fine = streamAudioFile("fine.ogg", 0);
    EXPECT_NE(fine, nullptr);
    if (fine)
        fine->release();
}

}  // namespace
