// torvik-demo in a real X window under Xvfb (16-bit screen, sdl backend): the demo's window sits
// where the console places it, and what the X screen shows there is the last frame the demo
// wrote with --screenshot; the screenshot however the loop ends, the summary's time without
// --hold, and a demo whose X server dies ending by itself.
#include "TestSupport.h"
#include "XServer.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

using testsupport::Program;
using testsupport::XServer;

namespace {

// Runs the demo program as a child and judges it from outside, by its exit status, its captured
// output and the files it leaves. Helpers load a BMP or PPM into a Picture, which holds both in
// RGB order with the top row first, so that a screenshot and a screen capture can be compared by
// coordinate. The DemoUnderXvfb tests start a server, run the demo against it, wait for a log line
// or a file, act, and then check the exit and the picture. The other tests select the virtual
// platform through the shell and start no X server.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // top row first
    const uint8_t* at(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};

// Puts the bytes together by value, so the result does not depend on the machine's byte order. The
// top byte is widened to uint32_t first, as shifting a promoted int by 24 could reach the sign
// bit. The caller must make sure that at + 3 lies inside b.
uint32_t le32(const std::vector<uint8_t>& b, size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (uint32_t(b[at + 3]) << 24);
}

// A 24-bit uncompressed BMP file, bottom-up or top-down.
bool readBmp(const std::filesystem::path& path, Picture& picture)
{
    std::vector<uint8_t> b = testsupport::readFile(path);
    // The size test comes first and covers the 54 bytes of the file and info headers, so that the
    // field reads after it stay in range.
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M' || (b[28] | (b[29] << 8)) != 24)
        return false;
    // Height is signed in a BMP, and a negative one means that the top row comes first: 0xFFFFFE20
    // reads as -480, which sets topDown and gives a height of 480.
    int width = static_cast<int32_t>(le32(b, 18)), height = static_cast<int32_t>(le32(b, 22));
    bool topDown = height < 0;
    height = topDown ? -height : height;
    // Rows are padded to a multiple of four bytes: a width of 5 takes 15 bytes and a stride of 16,
    // while 640 takes 1920 and needs no padding.
    size_t offset = le32(b, 10), stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t(3);
    if (b.size() < offset + stride * height)
        return false;
    picture.width = width;
    picture.height = height;
    picture.rgb.resize(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        // A bottom-up file holds the lowest row first, so for y = 0 of 480 rows this picks stored
        // row 479.
        const uint8_t* row = &b[offset + stride * static_cast<size_t>(topDown ? y : height - 1 - y)];
        for (int x = 0; x < width; ++x) {
            uint8_t* out = &picture.rgb[(static_cast<size_t>(y) * width + x) * 3];
            out[0] = row[x * 3 + 2];
            out[1] = row[x * 3 + 1];
            out[2] = row[x * 3];
        }
    }
    return true;
}

// A binary PPM (P6, maxval 255) as ImageMagick writes it.
bool readPpm(const std::filesystem::path& path, Picture& picture)
{
    std::vector<uint8_t> b = testsupport::readFile(path);
    size_t at = 0;
    // Skips white space and # comments, then reads up to the next white space and leaves `at` on
    // that byte. At the end of the data it gives an empty string, on which std::stoi throws.
    auto token = [&]() {
        std::string t;
        while (at < b.size() && (isspace(b[at]) || b[at] == '#')) {
            if (b[at] == '#')
                while (at < b.size() && b[at] != '\n')
                    ++at;
            else
                ++at;
        }
        while (at < b.size() && !isspace(b[at]))
            t += static_cast<char>(b[at++]);
        return t;
    };
    if (token() != "P6")
        return false;
    picture.width = std::stoi(token());
    picture.height = std::stoi(token());
    if (token() != "255")
        return false;
    // One white space byte, where token() stopped, parts the maxval from the pixels. Skipping a
    // whole run instead could swallow pixel bytes that happen to be 10 or 32.
    ++at;
    size_t bytes = static_cast<size_t>(picture.width) * picture.height * 3;
    if (b.size() < at + bytes)
        return false;
    picture.rgb.assign(
        b.begin() + static_cast<ptrdiff_t>(at), b.begin() + static_cast<ptrdiff_t>(at + bytes));
    return true;
}

bool waitForFile(const std::filesystem::path& path, uintmax_t size, int timeoutMs)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::error_code ignored;
    while (std::chrono::steady_clock::now() < deadline) {
        // The size has to match exactly, so a file still being written is not taken for whole.
        // file_size gets an error_code, so a file that disappears after exists() leads to another
        // round instead of an exception.
        if (std::filesystem::exists(path) && std::filesystem::file_size(path, ignored) == size)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

bool waitForText(const std::filesystem::path& path, const std::string& text, int timeoutMs)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (std::filesystem::exists(path) && testsupport::readText(path).find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// The demo on the sdl backend in the given X server, its output in demo.out.
std::vector<std::string> demoEnvironment(const XServer& server)
{
    return {"DISPLAY=" + server.display(), "TORVIK_PLATFORM=sdl", "SDL_VIDEODRIVER=x11",
        "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=/dev/null", "SDL_DISKAUDIODELAY=0",
        std::string("LSAN_OPTIONS=suppressions=") + DEMO_LSAN_SUPPRESSIONS};
}

// The demo on the virtual machine with `arguments`; its exit status, its output in `output`.
int runOnTheVirtualMachine(const std::string& arguments, std::string& output)
{
    return testsupport::run(std::string("TORVIK_PLATFORM=virtual LSAN_OPTIONS=suppressions=")
            + DEMO_LSAN_SUPPRESSIONS + " " + TORVIK_DEMO + " " + arguments + " 2>&1",
        &output);
}

// A whole 640 x 480 picture of the scene: many colours.
void expectAFrame(const std::filesystem::path& shot)
{
    // The ASSERTs leave this helper only; a test that calls it goes on to its next statement.
    Picture frame;
    ASSERT_TRUE(readBmp(shot, frame)) << shot;
    ASSERT_EQ(frame.width, 640);
    ASSERT_EQ(frame.height, 480);
    // One flag for each 15-bit colour: the top five bits of each channel make the key, so white
    // gives 31 << 10 | 31 << 5 | 31 = 32767, the last index. Shades that differ only in their low
    // three bits count as one.
    std::vector<bool> seen(1 << 15);
    int colours = 0;
    for (size_t i = 0; i + 2 < frame.rgb.size(); i += 3) {
        size_t key = (frame.rgb[i] >> 3) << 10 | (frame.rgb[i + 1] >> 3) << 5 | (frame.rgb[i + 2] >> 3);
        if (!seen[key]) {
            seen[key] = true;
            ++colours;
        }
    }
    EXPECT_GT(colours, 50);
}

}  // namespace

TEST(DemoEnds, ScreenshotAfterATimeLimit)
{
    std::string output;
    ASSERT_EQ(runOnTheVirtualMachine("--ms 300 --screenshot timed.bmp", output), 0) << output;
    // The demo was given a bare file name, which it resolves against its working directory; that
    // must therefore be the scratch directory.
    expectAFrame(testsupport::scratchDir() / "timed.bmp");
}

TEST(DemoEnds, HoldIsNotCountedInTheSummary)
{
    std::string output;
    ASSERT_EQ(runOnTheVirtualMachine("--frames 3 --hold 1500", output), 0) << output;
    size_t at = output.find("Demo drew 3 frames in ");
    ASSERT_NE(at, std::string::npos) << output;
    // 22 is the length of the text searched for, so the number starts there; stoi stops at the
    // first character that is not a digit.
    int milliseconds = std::stoi(output.substr(at + 22));
    EXPECT_LT(milliseconds, 1500) << output;
}

TEST(DemoUnderXvfb, EscapeEndsTheDemoAndTheScreenshotIsWritten)
{
    if (!testsupport::haveProgram("Xvfb") || !testsupport::haveProgram("xdotool"))
        GTEST_SKIP() << "needs Xvfb and xdotool (scripts/install-deps.sh installs them)";
    XServer server("1024x768x16", std::chrono::seconds(15));
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    const std::filesystem::path output = testsupport::scratchDir() / "demo.out";
    Program demo({TORVIK_DEMO, "--frames", "100000", "--screenshot", "escaped.bmp"}, demoEnvironment(server),
        output.string());
    ASSERT_TRUE(demo.started());
    ASSERT_TRUE(waitForText("torvik.log", "Console Complete", 60000)) << testsupport::readText(output);
    // The window may not take the focus before it is mapped: a few tries, bounded.
    const std::string escape = "DISPLAY=" + server.display()
        + " timeout 10 xdotool search --sync --name 'Torvik demo' windowfocus --sync key Escape 2>/dev/null";
    bool sent = false;
    for (int attempt = 0; attempt < 20 && !sent; ++attempt) {
        // timeout gives 124 when the time is up and xdotool a failure status of its own, so 0
        // means that the key went out. Twenty rounds of about 10 s and 250 ms at most bound the
        // loop at some 205 s.
        sent = testsupport::run(escape) == 0;
        if (!sent)
            std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    ASSERT_TRUE(sent) << "xdotool could not send Escape";
    // Starts as a failure, so that a wait which leaves status untouched cannot pass for exit code
    // 0.
    int status = -1;
    EXPECT_TRUE(demo.waitForExit(std::chrono::seconds(30), &status)) << testsupport::readText(output);
    EXPECT_EQ(status, 0) << testsupport::readText(output);
    expectAFrame(testsupport::scratchDir() / "escaped.bmp");
}

// The X server goes away under the running demo: the window is closed as by its user, the loop
// ends and the program with it, without waiting on the dead connection.
TEST(DemoUnderXvfb, ALostDisplayEndsTheDemo)
{
    if (!testsupport::haveProgram("Xvfb"))
        GTEST_SKIP() << "needs Xvfb (scripts/install-deps.sh installs it)";
    XServer server("1024x768x16", std::chrono::seconds(15));
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";
    const std::filesystem::path output = testsupport::scratchDir() / "demo.out";
    Program demo({TORVIK_DEMO, "--frames", "100000", "--screenshot", "lost.bmp"}, demoEnvironment(server),
        output.string());
    ASSERT_TRUE(demo.started());
    ASSERT_TRUE(waitForText("torvik.log", "Console Complete", 60000)) << testsupport::readText(output);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    server.kill();
    int status = -1;
    // Only five seconds here, against 30 in the Escape test: a demo stuck on the dead connection
    // has to fail.
    EXPECT_TRUE(demo.waitForExit(std::chrono::seconds(5), &status)) << testsupport::readText(output);
    EXPECT_EQ(status, 0) << testsupport::readText(output);
    EXPECT_NE(testsupport::readText(output).find("Demo drew"), std::string::npos)
        << testsupport::readText(output);
    EXPECT_NE(
        testsupport::readText("torvik.log").find("connection to the X display was lost"), std::string::npos);
    expectAFrame(testsupport::scratchDir() / "lost.bmp");
}

TEST(DemoUnderXvfb, ScreenShowsTheDemosLastFrameWhereTheConsolePlacedIt)
{
    if (!testsupport::haveProgram("Xvfb") || !testsupport::haveProgram("import"))
        GTEST_SKIP() << "needs Xvfb and ImageMagick's import (scripts/install-deps.sh installs them)";
    XServer server("1024x768x16");
    ASSERT_TRUE(server.running()) << server.failure();

    const std::filesystem::path shot = testsupport::scratchDir() / "shot.bmp";
    const std::filesystem::path output = testsupport::scratchDir() / "demo.out";
    // The hold keeps the window up for 6 s after the last frame; the 700 ms pause and the capture
    // have to fit within it.
    Program demo({TORVIK_DEMO, "--frames", "40", "--screenshot", shot.string(), "--hold", "6000"},
        {"DISPLAY=" + server.display(), "TORVIK_PLATFORM=sdl", "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=disk",
            "SDL_DISKAUDIOFILE=/dev/null", "SDL_DISKAUDIODELAY=0",
            std::string("LSAN_OPTIONS=suppressions=") + DEMO_LSAN_SUPPRESSIONS},
        output.string());
    ASSERT_TRUE(demo.started());

    // 640 x 480 pixels of 24 bits and the 54-byte header: the file is whole.
    ASSERT_TRUE(waitForFile(shot, 54 + 640 * 480 * 3, 60000)) << testsupport::readText(output);
    // The frame was presented right after the file was written.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    const std::filesystem::path root = testsupport::scratchDir() / "root.ppm";
    // import grabs the root window, so the capture takes in the whole screen with the demo's place
    // in it; -depth 8 gives the maxval of 255 that readPpm asks for.
    ASSERT_EQ(testsupport::run(
                  "import -display " + server.display() + " -window root -depth 8 ppm:" + root.string()),
        0);

    int status = -1;
    EXPECT_TRUE(demo.waitForExit(std::chrono::seconds(60), &status)) << testsupport::readText(output);
    EXPECT_EQ(status, 0) << testsupport::readText(output);
    EXPECT_NE(testsupport::readText(output).find("Demo drew 40 frames"), std::string::npos)
        << testsupport::readText(output);

    Picture frame, screen;
    ASSERT_TRUE(readBmp(shot, frame));
    ASSERT_TRUE(readPpm(root, screen));
    ASSERT_EQ(frame.width, 640);
    ASSERT_EQ(frame.height, 480);
    ASSERT_EQ(screen.width, 1024);
    ASSERT_EQ(screen.height, 768);

    // The console centres its window: ((1024 - 640) / 2, (768 - 480) / 2).
    const int left = 192, top = 144;
    // The window covers columns 192 to 831 and rows 144 to 623, so the reads stay within the 1024
    // x 768 capture. A 16-bit screen keeps five bits of red and blue, in steps of 8, and six of
    // green, hence the allowance of 8 per channel.
    int mismatches = 0;
    for (int y = 0; y < frame.height; ++y)
        for (int x = 0; x < frame.width; ++x)
            for (int c = 0; c < 3; ++c)
                if (std::abs(int(frame.at(x, y)[c]) - int(screen.at(left + x, top + y)[c])) > 8)
                    ++mismatches;
    EXPECT_EQ(mismatches, 0) << "the X screen differs from the demo's last frame";

    // The frame is the scene, not an empty window: many colours, and the desktop around it is not.
    std::vector<bool> seen(1 << 15);
    int colours = 0;
    for (size_t i = 0; i + 2 < frame.rgb.size(); i += 3) {
        size_t key = (frame.rgb[i] >> 3) << 10 | (frame.rgb[i + 1] >> 3) << 5 | (frame.rgb[i + 2] >> 3);
        if (!seen[key]) {
            seen[key] = true;
            ++colours;
        }
    }
    EXPECT_GT(colours, 50);
}

TEST(DemoProbe, PrintsTheLevelAndWritesADumpTheReaderAccepts)
{
    std::string output;
    int status = testsupport::run(std::string("TORVIK_PLATFORM=virtual LSAN_OPTIONS=suppressions=")
            + DEMO_LSAN_SUPPRESSIONS + " " + TORVIK_DEMO + " --probe",
        &output);
    ASSERT_EQ(status, 0) << output;
    EXPECT_NE(output.find("DirectX version 0x600, platform 2"), std::string::npos) << output;
    std::string tree;
    ASSERT_EQ(
        testsupport::run("python3 " TORVIK_SOURCE_DIR "/tests/torvik/core/probe/dxenum.py dxenum.bin", &tree),
        0)
        << tree;
    EXPECT_NE(tree.find("0x2480"), std::string::npos) << tree;
}

TEST(DemoRecord, WritesItsFramesAsAnAviFileThatFfprobeReads)
{
    if (!testsupport::haveProgram("ffprobe") || !testsupport::haveProgram("ffmpeg"))
        GTEST_SKIP() << "needs ffmpeg and ffprobe (scripts/install-deps.sh installs them)";
    std::string output;
    int status = testsupport::run(std::string("TORVIK_PLATFORM=virtual LSAN_OPTIONS=suppressions=")
            + DEMO_LSAN_SUPPRESSIONS + " " + TORVIK_DEMO
            + " --frames 12 --record rec.avi --screenshot last.bmp",
        &output);
    ASSERT_EQ(status, 0) << output;
    EXPECT_NE(output.find("clip shown in 12 frames"), std::string::npos) << output;
    EXPECT_NE(output.find("12 frames recorded to rec.avi"), std::string::npos) << output;
    std::string probed;
    // -count_frames makes ffprobe read the stream and count, rather than take the header's word;
    // nw=1 leaves out the section lines, so that plain name=value lines remain.
    ASSERT_EQ(testsupport::run("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                               "stream=nb_read_frames,width,height,r_frame_rate -of default=nw=1 rec.avi",
                  &probed),
        0);
    for (const char* line : {"nb_read_frames=12", "width=640", "height=480", "r_frame_rate=30/1"})
        EXPECT_NE(probed.find(line), std::string::npos) << line << " in " << probed;
    // The last recorded frame is the frame the demo wrote as its screenshot.
    std::string recorded, screenshot;
    // The filter counts frames from 0, so n = 11 is the last of twelve; the backslash stops the
    // comma from ending the filter.
    ASSERT_EQ(testsupport::run(
                  "ffmpeg -nostdin -loglevel error -i rec.avi -vf 'select=eq(n\\,11)' -vsync passthrough "
                  "-frames:v 1 -f rawvideo -pix_fmt rgb24 -",
                  &recorded),
        0);
    ASSERT_EQ(testsupport::run(
                  "ffmpeg -nostdin -loglevel error -i last.bmp -f rawvideo -pix_fmt rgb24 -", &screenshot),
        0);
    // 640 x 480 x 3 = 921600 bytes, exactly one frame: the check keeps two empty outputs from
    // passing as equal.
    ASSERT_EQ(recorded.size(), 640u * 480 * 3);
    EXPECT_TRUE(recorded == screenshot);
}
