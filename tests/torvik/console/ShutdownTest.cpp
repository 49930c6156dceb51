// The shutdown step of DestroyConsole: the default resource stream released, the report of
// objects never released with tracking on (run in a child process, since tracking stays on for
// the rest of a process), nothing reported with it off, and release after DestroyConsole.
#include "ConsoleFixture.h"

#include "TestSupport.h"
#include "torvik/Bitmaps.h"
#include "torvik/Diagnostics.h"
#include "torvik/ResourceStream.h"

#include <cstdlib>
#include <filesystem>

using namespace consoletest;
namespace vm = platform::testing;

namespace {

// Opens a console, creates objects, calls DestroyConsole and then reads the log to see what
// shutdown reported. The tests that turn tracking on run their body in a child process through
// EXPECT_EXIT, which leaves the parent's tracking off for the other tests. Inside a child the
// checks are gathered in one flag, ok, because a failed EXPECT there would not reach the parent;
// finish() turns the flag into the exit code that the parent compares with 0.
class ShutdownTest : public ConsoleFixture {
protected:
    void SetUp() override
    {
        // With the "fast" style the child is forked at the EXPECT_EXIT statement and goes on from
        // the state SetUp left, instead of running the test program again from its start.
        GTEST_FLAG_SET(death_test_style, "fast");
        ConsoleFixture::SetUp();
    }
};

// Ends a child process without the leak check: after DestroyConsole the forgotten objects
// stay allocated by design. A failure shows the log.
[[noreturn]] void finish(bool ok)
{
    if (!ok)
        for (const std::string& line : consoletest::ConsoleFixture::logLinesOf("torvik.log"))
            std::fprintf(stderr, "%s\n", line.c_str());
    // std::_Exit skips static destructors and atexit handlers, where a leak checker would do its
    // work. It also must not return: EXPECT_EXIT fails when its statement runs to the end.
    std::_Exit(ok ? 0 : 1);
}

// Compares whole lines, so the level number and the leading space are part of the expected text.
bool hasLine(const std::vector<std::string>& lines, const std::string& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

}  // namespace

TEST_F(ShutdownTest, TrackingOffWritesNoDiagnostics)
{
    ASSERT_NE(open(), nullptr);
    ResourceStream* stream = newResourceStream();
    ASSERT_NE(stream, nullptr);
    // Nothing else holds the new stream, so one release brings the answer to 0.
    EXPECT_EQ(stream->release(), 0);
    DestroyConsole(getConsole());
    EXPECT_FALSE(logged(" Info: Running Diagnostics."));
    EXPECT_FALSE(logged(" Info: Diagnostics complete.  All interfaces were released!"));
}

TEST_F(ShutdownTest, TrackingOnReportsEachForgottenObjectAndTheTotal)
{
    // Three objects are made and one is released, hence the total of 2. A single dump is expected,
    // since the streams leave no picture. Its size is a 54-byte BMP header plus 8 * 4 pixels of 3
    // bytes, 150 in all; a row of 24 bytes is already a multiple of four and needs no padding.
    // Bytes 18 and 22 are the low bytes of width and height. The && chain keeps a null pointer
    // from being used after a failed step.
    EXPECT_EXIT(
        {
            enableDiagnostics();
            bool ok = open() != nullptr;
            Drawable* bitmap = newBitmap(8, 4, 0);
            ResourceStream* kept = newResourceStream();
            ResourceStream* released = newResourceStream();
            ok = ok && bitmap && kept && released && released->release() == 0;
            ok = ok && bitmap->clear(bitmap->makeColor(255, 0, 0)) == 0;
            DestroyConsole(getConsole());
            auto lines = logLines();
            ok = ok && hasLine(lines, " Info: Running Diagnostics.");
            ok = ok && hasLine(lines, "-1 Warning: Interface not released: Bitmap");
            ok = ok && hasLine(lines, "-1 Warning: Interface not released: ResourceStream");
            ok = ok && hasLine(lines, "0 Warning: Total 2 interfaces not released.");
            ok = ok && !hasLine(lines, " Info: Diagnostics complete.  All interfaces were released!");
            // The bitmap's dump carries its number among all forgotten objects: 0 or 1.
            bool first = std::filesystem::exists("DIAG0.bmp");
            bool second = std::filesystem::exists("DIAG1.bmp");
            ok = ok && first != second;
            std::vector<uint8_t> dump = testsupport::readFile(first ? "DIAG0.bmp" : "DIAG1.bmp");
            ok = ok && dump.size() == 54 + 8 * 4 * 3 && dump[0] == 'B' && dump[1] == 'M' && dump[18] == 8
                && dump[22] == 4;
            // Blue, green, red of the first pixel.
            ok = ok && dump[54] == 0 && dump[55] == 0 && dump[56] == 255;
            // After DestroyConsole release answers 0 and deletes nothing.
            ok = ok && kept->release() == 0 && kept->getTypeName() != nullptr;
            finish(ok);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(ShutdownTest, TrackingOnWithEverythingReleased)
{
    EXPECT_EXIT(
        {
            enableDiagnostics();
            bool ok = open() != nullptr;
            ResourceStream* stream = newResourceStream();
            ok = ok && stream && stream->release() == 0;
            DestroyConsole(getConsole());
            auto lines = logLines();
            ok = ok && hasLine(lines, " Info: Running Diagnostics.");
            ok = ok && hasLine(lines, " Info: Diagnostics complete.  All interfaces were released!");
            ok = ok && !std::filesystem::exists("DIAG0.bmp");
            finish(ok);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(ShutdownTest, DefaultResourceStreamIsReleasedNotReported)
{
    // The test never calls release() on the stream itself. The line saying that everything was
    // released therefore shows that DestroyConsole let go of the default stream before it counted.
    EXPECT_EXIT(
        {
            enableDiagnostics();
            bool ok = open() != nullptr;
            ResourceStream* stream = newResourceStream();
            ok = ok && stream;
            setDefaultResourceStream(stream);
            DestroyConsole(getConsole());
            auto lines = logLines();
            ok = ok && hasLine(lines, " Info: Diagnostics complete.  All interfaces were released!");
            finish(ok);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(ShutdownTest, DiagnosticsLinesNeedDebugLevelOne)
{
    // The level is lowered after open(), with tracking still on, so the missing lines come from
    // the debug level and not from tracking being off.
    EXPECT_EXIT(
        {
            enableDiagnostics();
            bool ok = open() != nullptr;
            setDebugLevel(0);
            DestroyConsole(getConsole());
            auto lines = logLines();
            ok = ok && !hasLine(lines, " Info: Running Diagnostics.");
            ok = ok && !hasLine(lines, " Info: Diagnostics complete.  All interfaces were released!");
            finish(ok);
        },
        ::testing::ExitedWithCode(0), "");
}
