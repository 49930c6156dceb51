// The multimedia-stream reader: every frame in turn on the stream's clock, scaled onto any
// drawable, the end, targets before and after the start, sound that is never handed out, the
// logged steps, and files it cannot play.
#include "VideoFixture.h"
#include "video/FramePixels.h"

#include <fstream>
#include <sstream>

using namespace videotest;
using mediatest::makeAvi;

namespace {

using MMVideoReaderTest = VideoFixture;

// The 5-6-5 form of a 5-5-5 test pixel as the stream converts it (the lowest green bit repeats
// the highest).
uint16_t streamed565(uint16_t p) { return static_cast<uint16_t>(pixel555To565(p) | ((p >> 4) & 0x20)); }

// Plays small AVI files of known test pictures through newMMVideoReader and compares the painted
// pixels with the computed ones. This reader only moves forward: a target is set before the first
// getFrame, each getFrame delivers a next frame when its time has come, and after the last one the
// answer stays 1, even after rewind. Sleeps are instant here, so waiting shows only on the virtual
// clock. The log and files that cannot be played are checked as well.
TEST_F(MMVideoReaderTest, FramesComeInOrderUntilTheEnd)
{
    std::string path = makeAvi("mm.avi", 20, 12, 8, 10, "rawvideo", true);
    ASSERT_FALSE(path.empty());
    VideoReader* reader = newMMVideoReader(path.c_str(), 0, 0);
    ASSERT_NE(reader, nullptr);
    EXPECT_STREQ(reader->getTypeName(), "MMVideoReader");
    EXPECT_EQ(reader->getSize().x, 20);
    EXPECT_EQ(reader->getSize().y, 12);
    Drawable* same = bitmap(20, 12);
    Drawable* twice = bitmap(40, 24);
    uint32_t started = platform::testing::now();
    for (int frame = 0; frame < 8; ++frame) {
        // The time passed, 123 s, lies far beyond this 0.8 s file, yet the frames still come in
        // order: the argument does not choose the frame. The drawable changes with every call, so
        // scaling is settled per frame.
        ASSERT_EQ(reader->getFrame(frame % 2 ? twice : same, 123.0f), 0) << frame;
        Drawable* shown = frame % 2 ? twice : same;
        int scale = frame % 2 ? 2 : 1;
        std::vector<uint16_t> got = pixels(shown);
        // At scale 2 the source pixel (3, 6) is read at (6, 12), index 12 * 40 + 6 = 486. pixels()
        // packs the rows without padding, so the width is the stride.
        for (int y = 0; y < 12; y += 3)
            for (int x = 0; x < 20; x += 3)
                ASSERT_EQ(got[(y * scale) * shown->getWidth() + x * scale],
                    streamed565(mediatest::testPixel555(frame, x, y)))
                    << "frame " << frame << " at " << x << "," << y;
    }
    // At 10 frames a second, frame 7 is due 7 * 100 = 700 ms after the start.
    EXPECT_GE(platform::testing::now() - started, 700u) << "the frames waited for their time";
    ASSERT_EQ(reader->getFrame(nullptr, 0), 1) << "after the last frame";
    EXPECT_EQ(reader->getFrame(same, 0), 1);
    // rewind reports success although the stream stays at its end.
    EXPECT_EQ(reader->rewind(), 0);
    EXPECT_EQ(reader->getFrame(same, 0), 1) << "there is no way back";
    reader->release();
}

TEST_F(MMVideoReaderTest, TargetsOnlyBeforeTheStartAndNoSoundHandedOut)
{
    std::string path = makeAvi(
        "targets.avi", 16, 8, 4, 10, "rawvideo", true, "-f lavfi -i 'sine=duration=1' -c:a pcm_s16le");
    ASSERT_FALSE(path.empty());
    VideoReader* reader = newMMVideoReader(path.c_str(), 1, 0);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->getSound(), nullptr) << "even with sound asked for and present";
    EXPECT_EQ(reader->setTarget(nullptr), -2);
    // One row too many is enough for a refusal; setTarget does not scale, unlike the drawables
    // handed to getFrame above.
    Drawable* wrong = bitmap(16, 9);
    EXPECT_EQ(reader->setTarget(wrong), -2);
    // Made with newBitmap and not with the fixture's bitmap(), which would release it a second
    // time in TearDown after the reader has taken it over.
    Drawable* own = newBitmap(16, 8, 1);
    ASSERT_EQ(reader->setTarget(own), 0) << "the reader owns it from now on";
    ASSERT_EQ(reader->getFrame(nullptr, 0), 0) << "decodes into its own bitmap";
    // The sound stream's thread moves the machine's clock on as it waits, so which frame is due
    // depends on it: any of the file's frames.
    uint16_t first = pixels(own)[0];
    bool known = false;
    // Matching any one of the four frames at the corner pixel is enough.
    for (int frame = 0; frame < 4; ++frame)
        known = known || first == streamed565(mediatest::testPixel555(frame, 0, 0));
    EXPECT_TRUE(known) << first;
    // The refused target stays the fixture's, so bitmap() is right here.
    Drawable* late = bitmap(16, 8);
    EXPECT_EQ(reader->setTarget(late), -1) << "once started";
    reader->release();
}

TEST_F(MMVideoReaderTest, EachStepIsLoggedAndTheEndReleasesInOrder)
{
    // Set before the reader is made, since the first expected lines come from its construction.
    // TearDown puts the level back to 0.
    setDebugLevel(4);
    std::string path = makeAvi("logged.avi", 8, 8, 2, 10, "rawvideo", true);
    ASSERT_FALSE(path.empty());
    VideoReader* reader = newMMVideoReader(path.c_str(), 0, 0);
    ASSERT_NE(reader, nullptr);
    Drawable* target = bitmap(8, 8);
    ASSERT_EQ(reader->getFrame(target, 0), 0);
    // The last expected lines are written during release, so the log is read only afterwards.
    reader->release();
    std::string log = testsupport::readText("torvik.log");
    size_t at = 0;
    for (const char* line :
        {"@@@Initializing MMVideoReader.", "@@@Initializing AMStream.", "@@@Querying IDirectDraw.",
            "@@@Adding MediaStream (DD).", "@@@Releasing 1 IDirectDraw.", "@@@Getting target surface.",
            "@@@Querying IDirectDrawSurface.", "@@@Releasing Surface Ref.", "@@@Creating Sample.",
            "@@@Setting state to Run.", "@@@Updating sample (to surface).", "@@@Releasing pSample.",
            "@@@Releasing DDStream.", "@@@Releasing PrimaryVidStream.", "@@@Releasing MMStream."}) {
        // Each search starts where the previous line was found, which checks the order and still
        // allows other lines in between. Starting on the found line itself does no harm, as the
        // expected lines all differ.
        size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << line;
        at = found;
    }
    // Searched from the beginning of the log, not from the last match.
    EXPECT_EQ(log.find("@@@Releasing Audio."), std::string::npos) << "no sound was made";
}

TEST_F(MMVideoReaderTest, AFileItCannotPlayAnswersOneFromTheFirstFrame)
{
    testsupport::writeText("words.mkv", "no video in here");
    for (const char* name : {"missing.avi", "words.mkv"}) {
        // The reader is made even when the file cannot be played; the failure shows only in
        // getFrame. newVideoReader, in contrast, answers null for such files.
        VideoReader* reader = newMMVideoReader(name, 1, 0);
        ASSERT_NE(reader, nullptr) << name;
        EXPECT_EQ(reader->getFrame(nullptr, 0), 1) << name;
        // Asked twice, because a failed start must not turn into another answer on the next call.
        EXPECT_EQ(reader->getFrame(nullptr, 0), 1) << name;
        reader->release();
    }
}

// A plain TEST, because the fixture would open a console, and this case needs the virtual machine
// without one.
TEST(MMVideoReaderWithoutScreen, IsNull)
{
    platform::testing::useVirtualMachine();
    EXPECT_EQ(newMMVideoReader("any.avi", 0, 0), nullptr);
}

}  // namespace
