// Conversions of files in the classic layout (NAME of 22 bytes, VHDR, BODY) and of other
// FORMs on the 16-bit path: sample counts, file sizes, loop fields, volume, names, sample
// data, and the console text of a conversion.
#include "IffFixtures.h"

#include "TestSupport.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

using namespace iffconv;

// One header and BODY size with the fields they must produce. Repeat and cycle are unsigned so
// that a row can give bit patterns such as 0x80000010, which the converter must treat as the
// negative number -2147483632.
struct Case {
    const char* what;
    const char* type;
    std::size_t bodySize;
    std::uint32_t repeat, cycle;
    std::uint32_t volume;
    // expected
    std::int32_t length, loopStart, loopEnd;
    std::uint8_t loopFlag, qviVolume;
};

// Only a start above zero sets the loop flag. On the 16-bit path the start is halved first, so 1
// becomes 0 and no loop, and -3 becomes -1, where a shift would give -2. Twice 0x7FFFFFFF less 2
// wraps to -4 in 32 bits. Volume 0x20000 scales to 0x100, of which the one-byte field keeps 0x00.
const Case cases[] = {
    {"8-bit, 100-byte BODY", "8SVX", 100, 0, 0, 0x10000, 99, 0, 98, 0, 0x80},
    {"8-bit, 101-byte BODY", "8SVX", 101, 0, 0, 0x10000, 100, 0, 99, 0, 0x80},
    {"8-bit, BODY of 2", "8SVX", 2, 0, 0, 0x10000, 1, 0, 0, 0, 0x80},
    {"8-bit, BODY of 1", "8SVX", 1, 0, 0, 0x10000, 0, 0, -1, 0, 0x80},
    {"8-bit, empty BODY", "8SVX", 0, 0, 0, 0x10000, 0, 0, -1, 0, 0x80},
    {"16-bit, 100-byte BODY", "16SV", 100, 0, 0, 0x10000, 49, 0, 48, 0, 0x80},
    {"16-bit, 101-byte BODY", "16SV", 101, 0, 0, 0x10000, 49, 0, 48, 0, 0x80},
    {"16-bit, BODY of 4", "16SV", 4, 0, 0, 0x10000, 1, 0, 0, 0, 0x80},
    {"16-bit, BODY of 3", "16SV", 3, 0, 0, 0x10000, 0, 0, -1, 0, 0x80},
    {"16-bit, BODY of 2", "16SV", 2, 0, 0, 0x10000, 0, 0, -1, 0, 0x80},
    {"16-bit, empty BODY", "16SV", 0, 0, 0, 0x10000, 0, 0, -1, 0, 0x80},
    {"8-bit loop", "8SVX", 100, 1000, 500, 0x10000, 99, 1000, 1498, 1, 0x80},
    {"16-bit loop", "16SV", 100, 1000, 500, 0x10000, 49, 500, 1000, 1, 0x80},
    {"8-bit loop from 1", "8SVX", 10, 1, 4, 0x10000, 9, 1, 3, 1, 0x80},
    {"16-bit start 1 halves to no loop", "16SV", 10, 1, 4, 0x10000, 4, 0, 3, 0, 0x80},
    {"8-bit negative start", "8SVX", 100, 0x80000010, 500, 0x10000, 99, -2147483632, 98, 0, 0x80},
    {"16-bit negative start truncates", "16SV", 100, 0xFFFFFFFD, 500, 0x10000, 49, -1, 48, 0, 0x80},
    {"loop end wraps at 32 bits", "8SVX", 10, 0x7FFFFFFF, 0x7FFFFFFF, 0x10000, 9, 0x7FFFFFFF, -4, 1, 0x80},
    {"volume 0.5", "8SVX", 10, 0, 0, 0x8000, 9, 0, 8, 0, 0x40},
    {"volume 2.0 wraps", "8SVX", 10, 0, 0, 0x20000, 9, 0, 8, 0, 0x00},
    {"16-bit volume 0.5", "16SV", 10, 0, 0, 0x8000, 4, 0, 3, 0, 0x40},
};

TEST(Conversion, CountsLoopAndVolumeFollowTheHeader)
{
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The ramp passes from 0x7F to 0x80 at its third byte, so treating samples as signed
        // anywhere would show in the data.
        Bytes body = ramp(c.bodySize, 0x7E);
        RunResult run;
        Bytes qvi = convertBytes(
            classic(c.type, "Sample", vhdr(c.bodySize, c.repeat, c.cycle, 0, c.volume), body), &run);
        ASSERT_EQ(run.status, 0) << run.console;
        ASSERT_EQ(qvi.size(), 427 + 2 * std::size_t(c.length) + 16);
        QviFields f = readQvi(qvi);
        EXPECT_EQ(f.length, c.length);
        EXPECT_EQ(f.loopStart, c.loopStart);
        EXPECT_EQ(f.loopEnd, c.loopEnd);
        EXPECT_EQ(f.loopFlag, c.loopFlag);
        EXPECT_EQ(f.volume, c.qviVolume);

        bool eightBit = std::string(c.type) == "8SVX";
        Bytes expected;
        // 8-bit samples get a zero byte in front, while 16-bit samples keep their two bytes in
        // file order, with no swap.
        for (std::int32_t i = 0; i < c.length; ++i) {
            if (eightBit)
                expected.insert(expected.end(), {0x00, body[i]});
            else
                expected.insert(expected.end(), {body[2 * i], body[2 * i + 1]});
        }
        EXPECT_EQ(f.data, expected);
        // The 16 bytes after the samples are fixed: a 1 and fifteen zeros, also when there are no
        // samples at all.
        EXPECT_EQ(Bytes(qvi.end() - 16, qvi.end()), Bytes({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

        std::string message
            = eightBit ? "Copying and converting 8bit sampledata to 16bit..." : "Copying sampledata...";
        // The loop text ends the line. Without a loop the success message follows directly on the
        // same line.
        if (c.loopFlag)
            message += "Loop points added.\n";
        EXPECT_EQ(afterBanner(run.console), message + "Sampledata converted successfully.\n");
        EXPECT_EQ(run.warnings, "");
    }
}

TEST(Conversion, HundredByteBodyMakesA641ByteFile)
{
    // The sum is 427 + 2 * 99 + 16 = 641. Offset 409 holds the loop end, here the last sample
    // index, and 414 the sample count.
    Bytes qvi = convertBytes(classic("8SVX", "Hundred", vhdr(100, 0, 0), ramp(100)));
    EXPECT_EQ(qvi.size(), 641u);
    EXPECT_EQ(le32(qvi, 409), 98);
    EXPECT_EQ(le32(qvi, 414), 99);
}

// The classic layout converted exactly as reading it at its fixed positions gives.
Bytes fixedPositionResult(const Bytes& in)
{
    // Reads a big-endian 32-bit field as signed, which the loop start needs for its comparison
    // with zero.
    auto be = [&](std::size_t at) {
        return std::int32_t(std::uint32_t(in[at]) << 24 | std::uint32_t(in[at + 1]) << 16
            | std::uint32_t(in[at + 2]) << 8 | in[at + 3]);
    };
    // Starting from the whole template means that bytes a conversion should leave alone are
    // compared too.
    Bytes out = instrumentLayout();
    // NAME data starts at 20, after the FORM start and the chunk header. The first 20 of its 22
    // bytes go to both name fields.
    std::copy(in.begin() + 20, in.begin() + 40, out.begin() + 9);
    std::copy(in.begin() + 20, in.begin() + 40, out.begin() + 148);
    // These are the middle two of the four volume bytes, that is the volume divided by 256, and
    // the shift halves it: 0x10000 gives 0x100 and then 0x80, 0xC000 gives 0x60, 0x1FFFF gives
    // 0xFF.
    out[421] = std::uint8_t((in[42 + 25] * 256 + in[42 + 26]) >> 1);
    // VHDR starts at 42 and takes 28 bytes, so 42 + 32 is the BODY size field at 74. The input
    // must really hold that many bytes from 78 on, since the size is not checked against the file
    // here.
    std::int32_t mennyi = be(42 + 32), length = std::max(mennyi - 1, 0);
    for (std::int32_t i = 0; i < length; ++i)
        out.insert(out.end(), {0x00, in[78 + i]});
    out.insert(out.end(), {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    std::int32_t loopStart = be(42 + 12), loop = loopStart > 0;
    // For the third file below, with start 5, cycle 5 and an empty BODY, the end is 8: the loop
    // fields do not depend on the sample count.
    std::int32_t loopEnd = loop ? loopStart + be(42 + 16) - 2 : length - 1;
    // The three numbers are stored low byte first. They leave a gap at 413 for the loop flag,
    // which is written after them.
    for (auto [at, value] : {std::pair{405, loopStart}, std::pair{409, loopEnd}, std::pair{414, length}})
        for (int b = 0; b < 4; ++b)
            out[at + b] = std::uint8_t(std::uint32_t(value) >> (8 * b));
    out[413] = std::uint8_t(loop);
    return out;
}

// The 26-letter name is cut to 22 bytes when the file is built and to 20 in the output, and the
// last file has loop fields but no samples.
TEST(Conversion, ClassicLayoutIsConvertedByteForByte)
{
    struct Classic {
        const char* name;
        Bytes voiceHeader;
        std::size_t bodySize;
    } files[] = {
        {"Piano C4", vhdr(300, 120, 64, 0, 0x10000), 300},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", vhdr(57, 0, 0, 0, 0xC000), 57},
        {"", vhdr(0, 5, 5, 0, 0x1FFFF), 0},
    };
    for (const Classic& file : files) {
        SCOPED_TRACE(file.name);
        Bytes in = classic("8SVX", file.name, file.voiceHeader, ramp(file.bodySize, 0x80));
        EXPECT_EQ(convertBytes(in), fixedPositionResult(in));
    }
}

TEST(Conversion, LongNamesFillBothNameFieldsWithoutTerminator)
{
    for (std::string name : {"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOPQRSTUV"}) {
        Bytes qvi = convertBytes(classic("8SVX", name, vhdr(4, 0, 0), ramp(4)));
        QviFields f = readQvi(qvi);
        EXPECT_EQ(f.instrumentName, "ABCDEFGHIJKLMNOPQRST");
        EXPECT_EQ(f.sampleName, "ABCDEFGHIJKLMNOPQRST");
        // Offset 29 directly follows the 20 name bytes, so 0xFF there shows that neither a 21st
        // letter nor a terminating zero was written.
        EXPECT_EQ(qvi.at(29), 0xFF);  // the byte after the instrument name is the template's
        EXPECT_EQ(qvi.at(168), 0x00);
    }
    QviFields shortName = readQvi(convertBytes(classic("8SVX", "Bass", vhdr(4, 0, 0), ramp(4))));
    EXPECT_EQ(shortName.instrumentName, std::string("Bass") + std::string(16, '\0'));
}

// Only the exact type 8SVX selects the 8-bit path, whichever chunk comes first; the other types
// here are copied as 16-bit data.
TEST(Conversion, PathFollowsFormTypeAndFirstChunk)
{
    struct PathCase {
        const char* what;
        Bytes file;
        bool eightBit;
    } paths[] = {
        {"8SVX with NAME first", classic("8SVX", "x", vhdr(8, 0, 0), ramp(8)), true},
        {"8SVX with VHDR first", form("8SVX", {{"VHDR", vhdr(8, 0, 0)}, {"BODY", ramp(8)}}), true},
        {"16SV", classic("16SV", "x", vhdr(8, 0, 0), ramp(8)), false},
        {"AIFF", classic("AIFF", "x", vhdr(8, 0, 0), ramp(8)), false},
        {"8SVY", classic("8SVY", "x", vhdr(8, 0, 0), ramp(8)), false},
    };
    for (const PathCase& p : paths) {
        SCOPED_TRACE(p.what);
        RunResult run;
        Bytes qvi = convertBytes(p.file, &run);
        ASSERT_EQ(run.status, 0);
        // Searching backwards from position 0 can match only at the start, so a result of 0 means
        // the text begins with the phrase.
        EXPECT_EQ(afterBanner(run.console)
                      .rfind(p.eightBit ? "Copying and converting" : "Copying sampledata...", 0),
            0u);
        // The same 8 bytes are 8 samples on one path and 4 on the other, less one each.
        EXPECT_EQ(le32(qvi, 414), p.eightBit ? 7 : 3);
    }
}

// Length is the smaller of the stated count less one and the samples held. For 100 stated bytes,
// 99 held give 99 on the 8-bit path; on the 16-bit path 11 held give 5, as the odd byte is half a
// sample.
TEST(Conversion, TruncatedBodyIsCutToTheSamplesTheFileHolds)
{
    struct Cut {
        const char* type;
        std::size_t held;  // BODY bytes left of the hundred stated
        std::int32_t length;
    } cuts[] = {
        {"8SVX", 10, 10},
        {"8SVX", 99, 99},  // as many as a whole file gives
        {"8SVX", 0, 0},
        {"16SV", 10, 5},
        {"16SV", 11, 5},
        {"16SV", 1, 0},
    };
    for (const Cut& c : cuts) {
        SCOPED_TRACE(std::string(c.type) + " holding " + std::to_string(c.held));
        Bytes in = classic(c.type, "Cut", vhdr(100, 0, 0), ramp(100, 1));
        // BODY data starts at 78, so this shortens the data and leaves the stated size at 100.
        in.resize(78 + c.held);
        RunResult run;
        Bytes qvi = convertBytes(in, &run);
        ASSERT_EQ(run.status, 0);
        // A cut BODY is only worth a warning: status stays 0 and the success message is still
        // printed.
        EXPECT_NE(run.warnings.find("truncated"), std::string::npos) << run.warnings;
        EXPECT_NE(afterBanner(run.console).find("Sampledata converted successfully.\n"), std::string::npos);
        ASSERT_EQ(qvi.size(), 427 + 2 * std::size_t(c.length) + 16);
        QviFields f = readQvi(qvi);
        EXPECT_EQ(f.length, c.length);
        EXPECT_EQ(f.loopEnd, c.length - 1);
        bool eightBit = std::string(c.type) == "8SVX";
        for (std::int32_t i = 0; i < c.length; ++i) {
            if (eightBit) {
                EXPECT_EQ(f.data[2 * i + 1], in[78 + i]) << i;
            } else {
                EXPECT_EQ(f.data[2 * i], in[78 + 2 * i]) << i;
                EXPECT_EQ(f.data[2 * i + 1], in[78 + 2 * i + 1]) << i;
            }
        }
    }
}

// A header that states a huge BODY, on either path, gives an output no larger than the input.
TEST(Conversion, StatedSizesBeyondTheFileNeverGrowTheOutput)
{
    for (const char* type : {"8SVX", "16SV"}) {
        SCOPED_TRACE(type);
        Bytes in = classic(type, "Claims", vhdr(50'000'000, 0, 0), ramp(10, 1));
        // The size field is overwritten afterwards because form writes the true size of 10 there.
        in[74] = 0x02;  // BODY size 0x02FAF080: 50 000 000 bytes
        in[75] = 0xFA;
        in[76] = 0xF0;
        in[77] = 0x80;
        ASSERT_EQ(in.size(), 88u);
        RunResult run;
        Bytes qvi = convertBytes(in, &run);
        ASSERT_EQ(run.status, 0);
        EXPECT_NE(run.warnings.find("holds 10 of 50000000 bytes"), std::string::npos) << run.warnings;
        // The 10 bytes held make 10 or 5 samples, so the outputs are 463 and 453 bytes whatever
        // the header states.
        std::int32_t length = std::string(type) == "8SVX" ? 10 : 5;
        EXPECT_EQ(qvi.size(), 427 + 2 * std::size_t(length) + 16);
        EXPECT_EQ(readQvi(qvi).length, length);
    }
}

TEST(Conversion, FurtherArgumentsAreIgnored)
{
    testsupport::writeFile("in.iff", classic("8SVX", "x", vhdr(8, 0, 0), ramp(8)));
    RunResult run = convert({"in.iff", "out.qvi", "extra", "more"});
    EXPECT_EQ(run.status, 0);
    // The 14 bytes are 7 samples of two bytes each.
    EXPECT_EQ(testsupport::readFile("out.qvi").size(), 427u + 14 + 16);
}

}  // namespace
