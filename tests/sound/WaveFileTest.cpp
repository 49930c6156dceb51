// Wave files as clips: the size rule, headers that lie or make no sense, files made by sox and
// the real files of the test data, and the default archive before the file system.
#include "SoundFixture.h"

#include "resource/DefaultStream.h"
#include "sound/SoundBufferImpl.h"

#include <filesystem>
#include <fstream>

using namespace soundtest;

namespace {

using WaveFileTest = SoundFixture;

// Loads wave files from memory, from disk and from a resource archive, and checks the length,
// format and sound of the resulting clips. Most tests build their bytes with wave(), whose RIFF
// and data sizes are given separately from the payload so that they can contradict it, and pass
// them through this helper. The stream ends with the call while the tests go on using the clip, so
// a clip must not need its stream after loading. Each clip that is not null has to be released by
// the test.
SoundBufferImpl* load(const std::string& bytes)
{
    std::istringstream in(bytes);
    return static_cast<SoundBufferImpl*>(loadWaveFile(&in, 0, 1));
}

TEST_F(WaveFileTest, SizeRuleAndLyingHeaders)
{
    // The expected length is the smallest of the data size, the bytes present and, if the RIFF
    // size is at least 36, that size minus 36. The 36 is the 44-byte header without its first 8
    // bytes. In the second case 1036 - 36 = 1000 wins over 5000 and 6000.
    struct Case {
        uint32_t riff, data;
        size_t present;
        DWORD expected;
    } cases[] = {
        {36 + 4000, 4000, 4000, 4000},  // canonical
        {1036, 5000, 6000, 1000},       // the data size claims more than the RIFF size allows
        {20, 800, 900, 800},            // a RIFF size below 36 leaves the data size in force
        {36 + 5000, 5000, 300, 300},    // the file holds less than both claim: what is there
        {0xFFFFFFFF, 0xFFFFFFF0, 64, 64},  // absurd sizes cost only what is there
    };
    for (const Case& c : cases) {
        SoundBufferImpl* clip = load(wave(c.riff, 2, 44100, 16, c.data, std::string(c.present, '\x11')));
        ASSERT_NE(clip, nullptr) << c.riff << "/" << c.data;
        EXPECT_EQ(clip->getBufferBytes(), c.expected) << c.riff << "/" << c.data;
        clip->release();
    }
}

TEST_F(WaveFileTest, FormatsThatCannotPlayGiveNull)
{
    // Each case spoils a playable format of 2 channels, 44100 Hz and 16 bits. The sizes passed
    // below agree with each other, 1036 - 36 = 1000, so the format alone must be the reason for
    // the null.
    struct Case {
        int channels;
        uint32_t rate;
        int bits;
    } cases[] = {{0, 44100, 16}, {2, 0, 16}, {2, 44100, 0}, {2, 44100, 24}, {7, 44100, 16}, {2, 0xFFFFFFFF, 16},
        {2, 400000, 8}};
    for (const Case& c : cases)
        EXPECT_EQ(load(wave(1036, c.channels, c.rate, c.bits, 1000, std::string(1000, 'x'))), nullptr)
            << c.channels << " " << c.rate << " " << c.bits;
    EXPECT_EQ(load("RIFF\x10\0\0\0WAVE"), nullptr) << "shorter than a header";
    std::istringstream failed;
    failed.setstate(std::ios::failbit);
    EXPECT_EQ(loadWaveFile(&failed, 0, 1), nullptr);
    EXPECT_EQ(loadWaveFile("no-such-file.wav", 0, 1), nullptr);
}

TEST_F(WaveFileTest, SoxFileIsPlayedBitExact)
{
    if (!testsupport::haveProgram("sox"))
        GTEST_SKIP() << "sox is not installed";
    // Each channel gets its own tone, so swapped channels would show. At 44100 Hz, 0.05 seconds
    // are 2205 frames of 4 bytes, which makes 8820 bytes after the 44 of the header.
    ASSERT_EQ(testsupport::run("sox -n -r 44100 -b 16 -c 2 tone.wav synth 0.05 sine 440 sine 660 vol 0.5"), 0);
    std::vector<uint8_t> file = testsupport::readFile("tone.wav");
    ASSERT_EQ(file.size(), 44u + 2205 * 4) << "sox writes the canonical header";
    SoundBufferImpl* clip = static_cast<SoundBufferImpl*>(loadWaveFile("tone.wav", 0, 1));
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->getBufferBytes(), 2205u * 4);
    clip->play(0);
    audio::renderFrames(2205);
    std::vector<uint8_t> out = audio::capture();
    // The file's own samples are the reference, so the test does not depend on the exact values
    // sox generates.
    EXPECT_TRUE(std::equal(out.begin(), out.end(), file.begin() + 44));
    clip->release();
}

TEST_F(WaveFileTest, RealFilesNeverCrash)
{
    int loaded = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(testsupport::testData("wav"))) {
        if (entry.path().extension() != ".wav")
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        SoundBufferImpl* clip = static_cast<SoundBufferImpl*>(loadWaveFile(&in, 2, 2));
        // A null is accepted here, as some files may hold formats that cannot play; the count
        // after the loop keeps the test from passing when hardly any file loads.
        if (!clip)
            continue;
        ++loaded;
        // A clip can never be longer than the file without the smallest header, whatever the sizes
        // in it claim.
        EXPECT_LE(clip->getBufferBytes() + 44, entry.file_size()) << entry.path();
        clip->play(1);
        audio::render(5);
        clip->release();
    }
    EXPECT_GT(loaded, 5);
    // A plain fmt+data file: the header's data size is the clip.
    std::ifstream bounce(testsupport::testData("wav/dxsdk/bounce.wav"), std::ios::binary);
    SoundBufferImpl* clip = static_cast<SoundBufferImpl*>(loadWaveFile(&bounce, 0, 1));
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->getBufferBytes(), 33580u - 44);
    EXPECT_EQ(clip->getFormat().nSamplesPerSec, 22050u);
    clip->release();
}

TEST_F(WaveFileTest, ByNameTheDefaultArchiveComesFirst)
{
    // File and member share a name but differ in length, 400 against 40 bytes, so the length alone
    // tells which one was loaded.
    testsupport::writeText("boom.wav", wave(36 + 400, 1, 44100, 16, 400, std::string(400, 'f')));
    auto* archive = new MemoryArchive;
    archive->members["boom.wav"] = wave(36 + 40, 1, 44100, 16, 40, std::string(40, 'a'));
    setDefaultResourceStream(archive);
    SoundBufferImpl* clip = static_cast<SoundBufferImpl*>(loadWaveFile("boom.wav", 0, 1));
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->getBufferBytes(), 40u) << "the member, not the file";
    EXPECT_EQ(archive->closed, 1);
    clip->release();
    // The archive stays the default but no longer has the member, so the same name must now fall
    // through to the file.
    archive->members.clear();
    clip = static_cast<SoundBufferImpl*>(loadWaveFile("boom.wav", 0, 1));
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->getBufferBytes(), 400u) << "no member: the file";
    clip->release();
    // Comes last because the default is shared by the whole process and would otherwise still be
    // set for later loads by name.
    releaseDefaultResourceStream();
}

}  // namespace
