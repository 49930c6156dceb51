// The IFF2QVI executable: console text, exit status and output file for each way a run can
// end, including the inputs and outputs that cannot be used.
#include "IffFixtures.h"
#include "TestSupport.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

using namespace iffconv;
namespace fs = std::filesystem;

// One run that must be refused. The console text is what follows the banner, and in the table
// below status 1 goes with bad arguments or input, status 2 with an output that cannot be created.
struct Failure {
    const char* what;
    std::vector<std::string> args;
    Bytes input;  // written as in.iff when not empty
    std::string console;
    int status;
};

TEST(Command, RefusedRunsGiveTheirMessageAndLeaveNoFile)
{
    Bytes good = classic("8SVX", "x", vhdr(8, 0, 0), ramp(8));
    // 77 bytes end one byte short of the BODY size field's end, so not even the fixed 78-byte
    // start is complete.
    Bytes tooShort16(good.begin(), good.begin() + 77);
    tooShort16[8] = '1';  // 16SV at fixed positions needs 78 bytes
    tooShort16[9] = '6';
    // The cut FORM header needs its explicit length of 10, since the zero bytes would otherwise
    // end the string early, and its literal is split so that the 8 is not read as a further digit
    // of \x10. In the file cut at 60, VHDR data runs from 50 to 70, so only 10 of its 20 bytes are
    // left.
    const Failure failures[] = {
        {"no arguments", {}, {}, "Two parameters must be specified!\n", 1},
        {"one argument", {"in.iff"}, good, "Two parameters must be specified!\n", 1},
        {"missing input", {"missing.iff", "out.qvi"}, {}, "File not found: missing.iff\n", 1},
        {"directory as input", {".", "out.qvi"}, {}, "File not found: .\n", 1},
        {"RIFF file", {"in.iff", "out.qvi"}, text("RIFF$   WAVEfmt "), "Not a valid AmigaIFF wave format!\n",
            1},
        {"three bytes", {"in.iff", "out.qvi"}, text("FOR"), "Not a valid AmigaIFF wave format!\n", 1},
        {"FORM header cut", {"in.iff", "out.qvi"},
            text(std::string("FORM\0\0\0\x10"
                             "8S",
                10)),
            "Input file too short: in.iff\n", 1},
        {"16-bit blocks cut", {"in.iff", "out.qvi"}, tooShort16, "Input file too short: in.iff\n", 1},
        {"8SVX without VHDR", {"in.iff", "out.qvi"}, form("8SVX", {{"BODY", ramp(8)}}),
            "No VHDR chunk in the 8SVX file!\n", 1},
        {"8SVX with short VHDR", {"in.iff", "out.qvi"}, form("8SVX", {{"VHDR", ramp(19)}, {"BODY", ramp(8)}}),
            "No VHDR chunk in the 8SVX file!\n", 1},
        {"8SVX cut inside VHDR", {"in.iff", "out.qvi"}, Bytes(good.begin(), good.begin() + 60),
            "No VHDR chunk in the 8SVX file!\n", 1},
        {"8SVX without BODY", {"in.iff", "out.qvi"}, form("8SVX", {{"VHDR", vhdr(8, 0, 0)}}),
            "No BODY chunk in the 8SVX file!\n", 1},
        {"exponential compression", {"in.iff", "out.qvi"},
            form("8SVX", {{"VHDR", vhdr(8, 0, 0, 2)}, {"BODY", ramp(8)}}),
            "Unsupported 8SVX compression 2 (only 0 and 1, Fibonacci-delta, can be read)!\n", 1},
        {"output in a missing folder", {"in.iff", "nofolder/out.qvi"}, good,
            "Cannot create output file: nofolder/out.qvi\n", 2},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.what);
        // Clears the input of the preceding row, so that a row without input really runs without
        // in.iff.
        fs::remove("in.iff");
        if (!f.input.empty())
            testsupport::writeFile("in.iff", f.input);
        RunResult run = convertWithExecutable(f.args);
        EXPECT_EQ(run.status, f.status);
        EXPECT_EQ(afterBanner(run.console), f.console);
        // Both output names in the table are checked after each row, since a refused run must not
        // leave even an empty file.
        EXPECT_FALSE(fs::exists("out.qvi"));
        EXPECT_FALSE(fs::exists("nofolder/out.qvi"));
    }
}

TEST(Command, ConvertsAndSaysSo)
{
    testsupport::writeFile("in.iff", classic("8SVX", "Loop", vhdr(200, 20, 50), ramp(200)));
    RunResult run = convertWithExecutable({"in.iff", "out.qvi"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(afterBanner(run.console),
        "Copying and converting 8bit sampledata to 16bit...Loop points added.\n"
        "Sampledata converted successfully.\n");
    // The warnings here are what the process wrote to its standard error; a whole file must give
    // none.
    EXPECT_EQ(run.warnings, "");
    EXPECT_EQ(fs::file_size("out.qvi"), 427u + 2 * 199 + 16);
}

TEST(Command, ExistingOutputIsReplaced)
{
    // The earlier output is longer than the new one, so overwriting it without cutting it would
    // leave a tail and show in the size. The new file has 8 / 2 - 1 = 3 samples and 449 bytes.
    testsupport::writeFile("out.qvi", ramp(5000));
    testsupport::writeFile("in.iff", classic("16SV", "x", vhdr(8, 0, 0), ramp(8)));
    RunResult run = convertWithExecutable({"in.iff", "out.qvi"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(fs::file_size("out.qvi"), 427u + 2 * 3 + 16);
}

// With one path for both, the input must be read in full before the output replaces it. The result
// of 541 bytes is also larger than the 128 bytes it was made from.
TEST(Command, OutputOverTheInputIsSafe)
{
    Bytes in = classic("8SVX", "Same", vhdr(50, 0, 0), ramp(50));
    testsupport::writeFile("same.iff", in);
    EXPECT_EQ(convertWithExecutable({"same.iff", "same.iff"}).status, 0);
    Bytes qvi = testsupport::readFile("same.iff");
    ASSERT_EQ(qvi.size(), 427u + 2 * 49 + 16);
    // Sample 48 is the last of the 49, and its source byte in the ramp equals its index.
    EXPECT_EQ(readQvi(qvi).data[2 * 48 + 1], 48);
}

TEST(Command, FailedWriteIsReportedAsSuch)
{
    // /dev/full can be opened, but writes to it fail as on a full disk. That separates a failed
    // write from a failed creation, which has a different message.
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full on this machine";
    testsupport::writeFile("in.iff", classic("8SVX", "x", vhdr(100000, 0, 0), ramp(100000)));
    RunResult run = convertWithExecutable({"in.iff", "/dev/full"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(afterBanner(run.console),
        "Copying and converting 8bit sampledata to 16bit...\nCannot write output file: /dev/full\n");
    EXPECT_TRUE(fs::exists("/dev/full"));  // a device is never removed
}

// A write that fails half-way (here at a file size limit of 4 KiB) leaves the earlier output
// as it was, and no temporary file beside it; a write that succeeds keeps the old file's mode.
TEST(Command, FailedWriteKeepsTheEarlierOutput)
{
    // The ramp starts at 7 so that its content can be told from the new output, and it is compared
    // in full after the failed run.
    Bytes earlier = ramp(3000, 7);
    testsupport::writeFile("out.qvi", earlier);
    // Mode 0640 differs from the 0644 a new file gets under the common umask, so a replacement
    // that did not carry the mode over would be noticed at the end.
    fs::permissions("out.qvi", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    testsupport::writeFile("in.iff", classic("8SVX", "x", vhdr(100000, 0, 0), ramp(100000)));
    // Going over the file size limit normally kills the process with SIGXFSZ. Ignoring the signal
    // makes the write return an error instead, and an ignored signal stays ignored across exec.
    // The exec also makes the exit status that of the converter.
    std::string command = "trap '' XFSZ; ulimit -f 8; exec '" IFF2QVI_EXECUTABLE "' in.iff out.qvi";
    std::string console;
    EXPECT_EQ(testsupport::run("sh -c \"" + command + "\"", &console), 2);
    EXPECT_EQ(afterBanner(console),
        "Copying and converting 8bit sampledata to 16bit...\nCannot write output file: out.qvi\n");
    EXPECT_EQ(testsupport::readFile("out.qvi"), earlier);
    std::vector<std::string> names;
    // The listing must match exactly, so the test needs a directory with nothing else in it. It
    // has to come before convertWithExecutable is called, because that leaves a stderr.txt.
    // Sorting is needed since directory order is unspecified.
    for (const fs::directory_entry& entry : fs::directory_iterator("."))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"in.iff", "out.qvi"}));

    // The same output path without the limit: 100 bytes give 99 samples and 641 bytes, and this
    // time the earlier file must be replaced.
    testsupport::writeFile("in.iff", classic("8SVX", "x", vhdr(100, 0, 0), ramp(100)));
    EXPECT_EQ(convertWithExecutable({"in.iff", "out.qvi"}).status, 0);
    EXPECT_EQ(fs::file_size("out.qvi"), 427u + 2 * 99 + 16);
    EXPECT_EQ(fs::status("out.qvi").permissions(),
        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// Through a symbolic link, the file it points to is replaced and the link stays a link.
TEST(Command, OutputThroughALinkReplacesItsTarget)
{
    testsupport::writeFile("real.qvi", ramp(10));
    fs::create_symlink("real.qvi", "link.qvi");
    testsupport::writeFile("in.iff", classic("8SVX", "x", vhdr(8, 0, 0), ramp(8)));
    EXPECT_EQ(convertWithExecutable({"in.iff", "link.qvi"}).status, 0);
    // is_symlink looks at the link itself, while file_size on the target name proves that the new
    // 457 bytes went to the file behind it.
    EXPECT_TRUE(fs::is_symlink("link.qvi"));
    EXPECT_EQ(fs::file_size("real.qvi"), 427u + 2 * 7 + 16);
}

}  // namespace
