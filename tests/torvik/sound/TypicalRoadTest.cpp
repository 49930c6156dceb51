// The kit's typical road: a wave file made by sox, stored as a compressed and enciphered member
// of a real archive file, streamed with streamWaveFile through the archive's deciphering and
// inflating layers, and heard bit-exact on the virtual machine; the member goes back to the
// archive when the stream is released.
#include "SoundFixture.h"

#include "sound/SoundBufferImpl.h"

#include <algorithm>

using namespace soundtest;

namespace {

using TypicalRoadTest = SoundFixture;

TEST_F(TypicalRoadTest, ACompressedEncipheredMemberStreamsBitExact)
{
    if (!testsupport::haveProgram("sox"))
        GTEST_SKIP() << "sox is not installed";
    // 1.5 s: longer than the two-second ring's first passes, and not a whole number of them.
    ASSERT_EQ(testsupport::run("sox -n -r 22050 -b 16 -c 2 tune.wav synth 1.5 sine 440 sine 550 vol 0.4"), 0);
    std::vector<uint8_t> file = testsupport::readFile("tune.wav");
    ASSERT_EQ(file.size(), 44u + 33075 * 4);

    ResourceStream* writer = newResourceStream("sounds.arc", 1);
    ASSERT_NE(writer, nullptr);
    writer->setCompression(1);
    writer->setKey("quavero1");
    ASSERT_EQ(writer->addMember(
                  "tune.wav", reinterpret_cast<const char*>(file.data()), static_cast<int>(file.size())),
        0);
    writer->release();
    EXPECT_LT(testsupport::readFile("sounds.arc").size(), file.size()) << "stored compressed";

    open(audio::Format{22050, 16, 2});
    ResourceStream* archive = newResourceStream("sounds.arc", 0);
    ASSERT_EQ(archive->getStatus(), 0);
    archive->setKey("quavero1");
    SoundBufferImpl* stream = static_cast<SoundBufferImpl*>(streamWaveFile(archive, "tune.wav", 1));
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->getBufferBytes(), 176400u);
    EXPECT_EQ(stream->getFormat().nSamplesPerSec, 22050u);

    uint64_t before = audio::unlockCount();
    ASSERT_EQ(stream->play(1), 0);
    ASSERT_TRUE(waitFor([&] { return audio::unlockCount() >= before + 2; }));
    for (int k = 0; k < 15 && stream->isPlaying(); ++k) {
        before = audio::unlockCount();
        audio::render(200);
        platform::testing::advance(200);
        waitFor([&] { return audio::unlockCount() > before || !stream->isPlaying(); }, 300);
    }
    ASSERT_TRUE(waitFor([&] { return stream->isPlaying() == 0; })) << "the stream ends with its member";

    // The member's first sound (sox's sine may start at zero) lines the two up.
    std::vector<uint8_t> out = audio::capture();
    auto firstFrame = [](auto begin, auto end) {
        return static_cast<size_t>(std::find_if(begin, end, [](uint8_t b) { return b != 0; }) - begin)
            & ~size_t(3);
    };
    size_t lead = firstFrame(file.begin() + 44, file.end());
    size_t heard = firstFrame(out.begin(), out.end());
    ASSERT_GE(heard, lead);
    size_t at = heard - lead;
    ASSERT_LE(at + file.size() - 44, out.size());
    EXPECT_TRUE(std::equal(file.begin() + 44, file.end(), out.begin() + static_cast<long>(at)))
        << "every sample of the member, in order";
    EXPECT_TRUE(std::all_of(out.begin() + static_cast<long>(at + file.size() - 44), out.end(), [](uint8_t b) {
        return b == 0;
    })) << "silence after the end";

    stream->release();
    // The member went back: the archive opens it again from the start.
    std::istream* again = archive->open("tune.wav");
    ASSERT_NE(again, nullptr);
    char riff[4] = {};
    again->read(riff, 4);
    EXPECT_EQ(std::string(riff, 4), "RIFF");
    archive->close(again);
    archive->release();
}

}  // namespace
