// Conversions of 8SVX files that nobody here wrote: made by sox, and the sample of the shared
// test data. Each result is checked against iff8svx.py, an independent reading of the input.
#include "IffFixtures.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace iffconv;

// The instrument must hold what the independent reader found in `path`.
void expectMatchesFacts(const std::string& path)
{
    Facts facts = factsOf(path);
    // Stops before `number` is used, since its `at()` throws on a missing key. A failed ASSERT
    // leaves only this helper, so a caller's loop still goes on to its next case.
    ASSERT_FALSE(facts.values.empty()) << "iff8svx.py could not read " << path;
    RunResult run = convert({path, "out.qvi"});
    ASSERT_EQ(run.status, 0) << run.console;
    EXPECT_EQ(run.warnings, "");
    Bytes qvi = testsupport::readFile("out.qvi");
    QviFields f = readQvi(qvi);

    // The converted length is one sample short of the body: 800 bytes give 799. Empty and one-byte
    // bodies both give 0, the empty one through the clamp at zero.
    std::int32_t length = std::max<std::int32_t>(std::int32_t(facts.body.size()) - 1, 0);
    std::int32_t repeat = std::int32_t(facts.number("repeat"));
    bool looped = repeat > 0;
    // 427 header bytes, two bytes per sample and the 16-byte closing block: 799 samples make 427 +
    // 1598 + 16 = 2041. Fatal on mismatch, because the loop below indexes `f.data` by this length.
    ASSERT_EQ(qvi.size(), 427 + 2 * std::size_t(length) + 16);
    EXPECT_EQ(f.length, length);
    EXPECT_EQ(f.instrumentName, std::string(facts.name.begin(), facts.name.end()));
    EXPECT_EQ(f.sampleName, std::string(facts.name.begin(), facts.name.end()));
    EXPECT_EQ(f.loopFlag, looped ? 1 : 0);
    EXPECT_EQ(f.loopStart, repeat);
    // The end is inclusive and also one short: repeat 200 with cycle 300 gives 498. Without a loop
    // it is the last sample's index, so -1 when the length is 0.
    EXPECT_EQ(f.loopEnd, looped ? repeat + std::int32_t(facts.number("cycle")) - 2 : length - 1);
    // The cast keeps the low eight bits after halving: 0x0100 becomes 0x80, while 0x0200 becomes
    // 0x100 and wraps to 0.
    EXPECT_EQ(f.volume, std::uint8_t((facts.number("volhi") * 256 + facts.number("vollo")) >> 1));
    // An 8-bit sample becomes the high byte of a little-endian 16-bit one, so 0x12 is stored as 00
    // 12.
    for (std::int32_t i = 0; i < length; ++i) {
        ASSERT_EQ(f.data[2 * i], 0x00) << i;
        ASSERT_EQ(f.data[2 * i + 1], facts.body[i]) << i;
    }
    // No newline ends this message, so whichever text comes next continues on the same console
    // line.
    std::string expected = "Copying and converting 8bit sampledata to 16bit...";
    if (looped)
        expected += "Loop points added.\n";
    EXPECT_EQ(afterBanner(run.console), expected + "Sampledata converted successfully.\n");
}

bool havePeers() { return testsupport::haveProgram("sox") && testsupport::haveProgram("python3"); }

// An 8-bit mono sound from sox's synth (`effects` follow "synth"), as an 8SVX file sox wrote.
bool makeSoxSample(const std::string& name, const std::string& effects, const std::string& rate = "8000")
{
    // Goes through tone.wav in the current directory, overwritten by each call. The second sox run
    // starts only if the first exits with 0.
    return testsupport::run("sox -n -r " + rate + " -b 8 -c 1 tone.wav synth " + effects + " 2>/dev/null")
        == 0
        && testsupport::run("sox tone.wav " + name + " 2>/dev/null") == 0;
}

TEST(PeerFiles, PythonTestSuiteSample)
{
    // Only Python is needed here, because the input comes from the test data and not from sox.
    if (!testsupport::haveProgram("python3"))
        GTEST_SKIP() << "python3 is missing";
    expectMatchesFacts(testsupport::testData("8svx/cpython/sndhdr.8svx").string());
}

TEST(PeerFiles, SoxSamples)
{
    if (!havePeers())
        GTEST_SKIP() << "sox or python3 is missing";
    // Duration times rate sets the sample count: 0.100125 s at 8000 Hz is 801, 0.000125 s is 1 and
    // 0.041625 s is 333. For the empty case, `1s` means one sample, which `trim 0 0s` then
    // removes.
    struct SoxCase {
        const char* what;
        std::string synth, rate;
        std::string edit;  // iff8svx.py edit options, empty for sox's file as written
    } cases[] = {
        {"no loop", "0.1 sine 440", "8000", ""},
        {"odd sample count", "0.100125 square 300", "8000", ""},
        {"a single sample", "0.000125 sine 440", "8000", ""},
        {"no sample", "1s sine 440 trim 0 0s", "8000", ""},
        {"loop", "0.1 sine 440", "8000", "--loop 200 300"},
        {"loop and NAME of odd length", "0.05 sawtooth 1000", "22050", "--loop 1 50 --name Flute"},
        {"NAME moved first", "0.05 sine 440", "11025", "--name 'A sample called tone' --first NAME"},
        {"Fibonacci-delta", "0.1 sine 440", "8000", "--compress"},
        {"Fibonacci-delta with loop, odd count", "0.041625 triangle 500", "8000",
            "--compress --loop 100 100 --name Sine"},
    };
    for (const SoxCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Fatal, since the cases share one file name: after a failed run, the file of the case
        // before could be checked in its place.
        ASSERT_TRUE(makeSoxSample("sox.8svx", c.synth, c.rate));
        std::string path = "sox.8svx";
        if (!c.edit.empty()) {
            // The edit writes to a second file, and `path` follows it, so both the reader and the
            // converter see the edited version.
            ASSERT_TRUE(editWithScript("sox.8svx edited.8svx " + c.edit));
            path = "edited.8svx";
        }
        expectMatchesFacts(path);
    }
}

TEST(PeerFiles, TruncatedSoxSampleIsConvertedWithAWarning)
{
    if (!havePeers())
        GTEST_SKIP() << "sox or python3 is missing";
    ASSERT_TRUE(makeSoxSample("sox.8svx", "0.1 sine 440"));
    Bytes whole = testsupport::readFile("sox.8svx");
    // The facts are taken from the whole file, before the cut, so that the surviving samples can
    // be compared with the original body.
    Facts facts = factsOf("sox.8svx");
    // The tone has 0.1 s * 8000 = 800 samples of one byte, so cutting 300 bytes off the end leaves
    // 500 in BODY, while the lengths in the headers still announce the full size.
    whole.resize(whole.size() - 300);
    testsupport::writeFile("cut.8svx", whole);
    RunResult run = convertWithExecutable({"cut.8svx", "out.qvi"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.warnings.find("cut.8svx is truncated"), std::string::npos) << run.warnings;
    QviFields f = readQvi(testsupport::readFile("out.qvi"));
    // Here the expected length is the full count of bytes held, 500 in this case, and not one less
    // as in `expectMatchesFacts`.
    std::size_t held = facts.body.size() - 300;
    EXPECT_EQ(f.length, std::int32_t(held));
    ASSERT_EQ(f.data.size(), 2 * held);
    for (std::size_t i = 0; i < held; ++i)
        ASSERT_EQ(f.data[2 * i + 1], facts.body[i]) << i;
}

// An AIFF file is a FORM too, and is read at the fixed positions of the 16-bit path; whatever
// its bytes there say, the output holds no more than the file.
TEST(PeerFiles, SoxAiffIsNeverBlownUp)
{
    if (!havePeers())
        GTEST_SKIP() << "sox or python3 is missing";
    ASSERT_EQ(testsupport::run("sox -n -r 8000 -b 16 -c 1 tone.aiff synth 0.1 sine 440 2>/dev/null"), 0);
    Bytes aiff = testsupport::readFile("tone.aiff");
    RunResult run = convertWithExecutable({"tone.aiff", "out.qvi"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.warnings.find("tone.aiff is truncated"), std::string::npos) << run.warnings;
    Bytes qvi = testsupport::readFile("out.qvi");
    // Sample data is taken from offset 78, right after the fixed header blocks, whatever the AIFF
    // chunks say. The division drops an odd last byte: a file of 1601 bytes would give 761
    // samples.
    std::size_t samples = (aiff.size() - 78) / 2;
    ASSERT_EQ(qvi.size(), 427 + 2 * samples + 16);
    EXPECT_EQ(readQvi(qvi).length, std::int32_t(samples));
    // Samples on the 16-bit path are expected byte for byte as in the input, with no swap of byte
    // order.
    EXPECT_EQ(Bytes(qvi.begin() + 427, qvi.end() - 16),
        Bytes(aiff.begin() + 78, aiff.begin() + 78 + std::ptrdiff_t(2 * samples)));
}

}  // namespace
