// 8SVX files in other layouts than the classic one: chunks in any order, extra chunks, odd
// sizes with their pad byte, NAME of any length or none, and Fibonacci-delta compression.
#include "ChunkWalk.h"
#include "FibonacciDelta.h"
#include "IffFixtures.h"

#include <gtest/gtest.h>

namespace {

using namespace iffconv;

// What a conversion of an 8-bit sample must hold, given the fields it was made from.
void expectInstrument(const Bytes& qvi, const std::string& name20, std::int32_t repeat, std::int32_t cycle,
    std::uint8_t volume, const Bytes& samples)
{
    // For output shorter than 443 bytes readQvi returns zeroed fields, so the size check two lines
    // down is what reports a missing or cut file.
    QviFields f = readQvi(qvi);
    // One sample fewer than the BODY holds is expected: 64 bytes give 63 samples. The lower bound
    // of 0 keeps an empty BODY from giving -1.
    std::int32_t length = std::max<std::int32_t>(std::int32_t(samples.size()) - 1, 0);
    // The file is a 427-byte header, two bytes for each sample and a 16-byte tail. The loop below
    // indexes f.data up to this length, so a wrong size has to stop the helper here; an ASSERT in
    // a helper returns from the helper only, and the calling test runs on.
    ASSERT_EQ(qvi.size(), 427 + 2 * std::size_t(length) + 16);
    EXPECT_EQ(f.instrumentName, name20);
    EXPECT_EQ(f.sampleName, name20);
    EXPECT_EQ(f.length, length);
    EXPECT_EQ(f.loopStart, repeat);
    EXPECT_EQ(f.loopFlag, repeat > 0 ? 1 : 0);
    // Repeat 10 with cycle 20 ends the loop at 28. Without a loop the field holds the last sample
    // index, which is -1 when there are no samples.
    EXPECT_EQ(f.loopEnd, repeat > 0 ? repeat + cycle - 2 : length - 1);
    EXPECT_EQ(f.volume, volume);
    for (std::int32_t i = 0; i < length; ++i) {
        // The source byte becomes the second byte of its pair, unchanged, behind a zero: 0xF0 is
        // stored as 00 F0.
        ASSERT_EQ(f.data[2 * i], 0x00) << i;
        ASSERT_EQ(f.data[2 * i + 1], samples[i]) << i;
    }
}

// Gives exactly 20 bytes, since readQvi returns the name fields at full width with their padding.
// "Flute" becomes five letters and fifteen zero bytes; a longer name loses its end.
std::string name20(const std::string& s)
{
    std::string n = s.substr(0, 20);
    n.resize(20, '\0');
    return n;
}

// The layouts share one voice header and one sample ramp, so they must convert alike except for
// the name.
TEST(ChunkOrder, ChunksAreFoundWhereverTheyStand)
{
    Bytes body = ramp(64, 0xF0);
    // Volume 0x8000 is half of 0x10000 and must come out as 0x40, half of 0x80.
    Bytes voice = vhdr(64, 10, 20, 0, 0x8000);
    // The name is what the output must show, not always what the NAME chunk holds. In the last
    // layout the second VHDR and BODY would change loop and length if they were used, so the
    // shared expectations also prove that the first ones win.
    struct Layout {
        const char* what;
        Bytes file;
        std::string name;
    } layouts[] = {
        {"VHDR first, no NAME", form("8SVX", {{"VHDR", voice}, {"BODY", body}}), ""},
        {"VHDR, odd NAME, ANNO, CHAN",
            form("8SVX",
                {{"VHDR", voice}, {"NAME", text("Flute")}, {"ANNO", text("made by hand")},
                    {"CHAN", bigEndian32(2)}, {"BODY", body}}),
            "Flute"},
        {"AUTH of odd size before VHDR",
            form("8SVX", {{"AUTH", text("abc")}, {"VHDR", voice}, {"NAME", text("Lead")}, {"BODY", body}}),
            "Lead"},
        {"NAME of 22 bytes after VHDR",
            form("8SVX", {{"VHDR", voice}, {"NAME", text("Twenty-two bytes long!")}, {"BODY", body}}),
            "Twenty-two bytes lon"},
        {"long NAME first",
            form("8SVX",
                {{"NAME", text("A name much longer than twenty-two bytes")}, {"VHDR", voice},
                    {"BODY", body}}),
            "A name much longer t"},
        {"NAME of 21 bytes first",
            form("8SVX", {{"NAME", text("Twenty-one bytes long")}, {"VHDR", voice}, {"BODY", body}}),
            "Twenty-one bytes lon"},
        {"BODY before VHDR", form("8SVX", {{"NAME", text("Late")}, {"BODY", body}, {"VHDR", voice}}), "Late"},
        {"second chunks of a kind ignored",
            form("8SVX",
                {{"NAME", text("First")}, {"VHDR", voice}, {"BODY", body}, {"NAME", text("Second")},
                    {"VHDR", vhdr(1, 99, 99)}, {"BODY", ramp(3)}}),
            "First"},
    };
    for (const Layout& l : layouts) {
        SCOPED_TRACE(l.what);
        RunResult run;
        Bytes qvi = convertBytes(l.file, &run);
        ASSERT_EQ(run.status, 0) << run.console;
        EXPECT_EQ(afterBanner(run.console),
            "Copying and converting 8bit sampledata to 16bit...Loop points added.\n"
            "Sampledata converted successfully.\n");
        expectInstrument(qvi, name20(l.name), 10, 20, 0x40, body);
    }
}

// The 78 bytes are 12 for the FORM header and type, 30 for NAME, 28 for VHDR and 8 for the BODY
// header. For a classic file the walk's prefix must equal them byte for byte.
TEST(ChunkOrder, ClassicLayoutWalksToItsOwnPrefix)
{
    Bytes file = classic("8SVX", "Exactly twenty-two ch", vhdr(30, 7, 9, 0, 0x12345), ramp(30));
    Walked8svx found;
    ASSERT_EQ(walk8svx(file, found), WalkStatus::Found);
    EXPECT_EQ(Bytes(found.prefix, found.prefix + 78), Bytes(file.begin(), file.begin() + 78));
    // Comparing addresses shows that the body is a view into the file's own bytes and not a copy,
    // so the file must outlive the walk result.
    EXPECT_EQ(found.body.data(), file.data() + 78);
    EXPECT_EQ(found.body.size(), 30u);
}

TEST(ChunkOrder, HugeChunkSizesStopTheWalk)
{
    Bytes file = form("8SVX", {{"VHDR", vhdr(8, 0, 0)}, {"ANNO", {}}, {"BODY", ramp(8)}});
    Bytes anno = bigEndian32(0xFFFFFFFF);
    // The ANNO size field lies after the 12-byte FORM start, the 28-byte VHDR chunk and the 4-byte
    // id. Adding a pad byte to 0xFFFFFFFF in 32 bits would wrap to 0 and lead straight to the
    // BODY; the walk must end without one instead.
    std::copy(anno.begin(), anno.end(), file.begin() + 12 + 28 + 4);
    Walked8svx found;
    EXPECT_EQ(walk8svx(file, found), WalkStatus::NoBody);

    // A BODY running past the end of the file keeps its stated size and what the file holds.
    Bytes cut = form("8SVX", {{"VHDR", vhdr(8, 0, 0)}, {"BODY", ramp(8)}});
    Bytes huge = bigEndian32(0x7FFFFFF0);
    // With no ANNO in this file the same offset is the size field of BODY.
    std::copy(huge.begin(), huge.end(), cut.begin() + 12 + 28 + 4);
    ASSERT_EQ(walk8svx(cut, found), WalkStatus::Found);
    EXPECT_EQ(found.body.size(), 8u);
    EXPECT_EQ(Bytes(found.prefix + 74, found.prefix + 78), huge);
}

TEST(ChunkOrder, FibonacciDeltaIsExpanded)
{
    // Pad byte, initial value 0x10, then codes: 9 (+1), 15 (+21), 0 (-34), 8 (0), 7 (-1), 1 (-21).
    Bytes packed = {0x00, 0x10, 0x9F, 0x08, 0x71};
    // Each code byte gives two samples, high half first, and the initial value is not a sample
    // itself: 0x10 + 1 = 0x11, + 21 = 0x26, - 34 = 0x04, + 0 = 0x04, - 1 = 0x03, - 21 = 0xEE.
    Bytes expected = {0x11, 0x26, 0x04, 0x04, 0x03, 0xEE};
    EXPECT_EQ(unpackFibonacciDelta(packed), expected);
    // The pad byte and initial value alone hold no codes, so nothing comes out; the same goes for
    // a body too short to have an initial value.
    EXPECT_EQ(unpackFibonacciDelta(Bytes{0x00, 0x05}), Bytes{});
    EXPECT_EQ(unpackFibonacciDelta(Bytes{0x00}), Bytes{});
    // The running value wraps as a byte: 0xF0 + 21 = 0x05, then 0x05 - 34 = 0xE3.
    EXPECT_EQ(unpackFibonacciDelta(Bytes{0x00, 0xF0, 0xF0}), Bytes({0x05, 0xE3}));

    RunResult run;
    Bytes qvi = convertBytes(
        form("8SVX", {{"VHDR", vhdr(6, 0, 0, 1)}, {"NAME", text("Fib")}, {"BODY", packed}}), &run);
    ASSERT_EQ(run.status, 0) << run.console;
    // The length must follow the 6 unpacked samples and give 5; counting the 5 packed bytes would
    // give 4.
    expectInstrument(qvi, name20("Fib"), 0, 0, 0x80, expected);

    // The classic layout with compression set is expanded as well.
    qvi = convertBytes(classic("8SVX", "Fib", vhdr(6, 0, 0, 1), packed));
    expectInstrument(qvi, name20("Fib"), 0, 0, 0x80, expected);
}

TEST(ChunkOrder, TruncatedCompressedBodyGivesTheSamplesItHolds)
{
    Bytes packed = {0x00, 0x10, 0x9F, 0x08, 0x71, 0x99, 0x99, 0x99};  // 12 samples stated
    Bytes file = form("8SVX", {{"VHDR", vhdr(12, 0, 0, 1)}, {"BODY", packed}});
    // The BODY has 8 bytes and thus no pad byte, so this removes three code bytes and leaves
    // three, which is 6 samples.
    file.resize(file.size() - 3);  // the file holds 6 of them
    RunResult run;
    Bytes qvi = convertBytes(file, &run);
    ASSERT_EQ(run.status, 0);
    EXPECT_NE(run.warnings.find("truncated"), std::string::npos);
    QviFields f = readQvi(qvi);
    // The last sample is dropped from the stated count, not from what a cut file holds: the
    // smaller of 12 - 1 and 6 is 6.
    EXPECT_EQ(f.length, 6);
    EXPECT_EQ(f.loopEnd, 5);
    EXPECT_EQ(f.data, Bytes({0, 0x11, 0, 0x26, 0, 0x04, 0, 0x04, 0, 0x03, 0, 0xEE}));
}

}  // namespace
