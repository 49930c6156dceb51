// The log file: exact lines, the debug-level filter, signed 32-bit codes, appending, a log that
// cannot be opened, whole lines under many threads and processes, and the platform's own lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "CoreTestHelpers.h"
#include "platform/host.h"
#include "torvik/Report.h"

using coretest::logLines;
using testsupport::readText;

namespace {

class ReportTest : public testing::Test {
protected:
    // The debug level is process-wide: every test starts from the default and leaves it there.
    void SetUp() override { setDebugLevel(0); }
    void TearDown() override { setDebugLevel(0); }
};

TEST_F(ReportTest, DefaultLevelWritesErrorsAndLevelZeroOnly)
{
    ReportWarning(5, "warning one", 1);
    ReportInfo("info one", 1);
    // Also shows that the setDebugLevel(0) in SetUp writes nothing, as the file would exist
    // otherwise.
    EXPECT_FALSE(std::filesystem::exists("torvik.log")) << "a filtered call must not create the log";

    ReportError(0, "Failed to create 3D Screen.");
    ReportWarning(7, "warning zero", 0);
    // A line is written when its level is not above the debug level. With the default 0 that lets
    // -3 through and stops 4, while ReportError takes no level at all.
    ReportInfo("info negative", -3);
    ReportInfo("info four", 4);
    EXPECT_EQ(readText("torvik.log"),
        "0 Error: Failed to create 3D Screen.\n"
        "7 Warning: warning zero\n"
        " Info: info negative\n");
}

TEST_F(ReportTest, BannerAndFilterFollowTheDebugLevel)
{
    setDebugLevel(3);
    ReportInfo("Created Keyboard", 3);
    ReportInfo("Creating DirectDraw object.", 4);
    ReportWarning(1, "level three", 3);
    // Going back to 0 adds no banner, whereas the levels 3 and -1 each announce themselves with
    // one.
    setDebugLevel(0);
    ReportInfo("after reset", 1);
    // A negative level filters even level 0: the warning below is dropped, while -1 and -2 pass.
    setDebugLevel(-1);
    ReportWarning(2, "level zero", 0);
    ReportInfo("level minus one", -1);
    ReportInfo("level minus two", -2);
    EXPECT_EQ(readText("torvik.log"),
        "----------------- DEBUG LEVEL: 3 ----------------------------------\n"
        " Info: Created Keyboard\n"
        "1 Warning: level three\n"
        "----------------- DEBUG LEVEL: -1 ----------------------------------\n"
        " Info: level minus one\n"
        " Info: level minus two\n");
}

TEST_F(ReportTest, CodesAreWrittenAsSigned32BitDecimal)
{
    struct Case {
        long code;
        const char* written;
    };
    // The low 32 bits of the code are printed as a signed number. Where long has 64 bits,
    // 0x887601C2 is 2289435074, and subtracting 2^32 gives -2005532222. In the last case the bit
    // above the low 32 is dropped, which leaves 5.
    const Case cases[] = {
        {0, "0"},
        {-1, "-1"},
        {0x887601C2L, "-2005532222"},
        {static_cast<long>(static_cast<int32_t>(0x887601C2u)), "-2005532222"},
        {0x80004005L, "-2147467259"},
        {2147483647L, "2147483647"},
        {-2147483647L - 1, "-2147483648"},
        {10054, "10054"},
        {static_cast<long>(0x100000005LL), "5"},
    };
    std::string expected;
    for (const Case& c : cases) {
        ReportError(c.code, "e");
        ReportWarning(c.code, "w", 0);
        expected += std::string(c.written) + " Error: e\n" + c.written + " Warning: w\n";
    }
    EXPECT_EQ(readText("torvik.log"), expected);
}

TEST_F(ReportTest, SurfaceLostWarningAtLevelOne)
{
    setDebugLevel(1);
    ReportWarning(0x887601C2L, "DDERR_SURFACELOST", 1);
    const auto lines = logLines();
    // The first line is the banner from setDebugLevel(1), so the warning is at index 1.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "-2005532222 Warning: DDERR_SURFACELOST");
}

TEST_F(ReportTest, NullMessageIsWrittenAsNull)
{
    ReportError(3, nullptr);
    ReportWarning(4, nullptr, 0);
    ReportInfo(nullptr, 0);
    EXPECT_EQ(readText("torvik.log"), "3 Error: (null)\n4 Warning: (null)\n Info: (null)\n");
}

TEST_F(ReportTest, AppendsToWhatIsThere)
{
    testsupport::writeText("torvik.log", "earlier run\n");
    ReportError(1, "later run");
    EXPECT_EQ(readText("torvik.log"), "earlier run\n1 Error: later run\n");
}

TEST_F(ReportTest, UnopenableLogLosesTheLineQuietly)
{
    // A directory with the log's name makes opening the file fail.
    std::filesystem::create_directory("torvik.log");
    // The banner for this level is lost along with the two reports, so it is absent from the text
    // expected at the end.
    setDebugLevel(2);
    ReportError(1, "lost");
    ReportInfo("lost too", 1);
    std::filesystem::remove("torvik.log");

    // The level stayed, and the next call opens the file again.
    ReportInfo("kept", 2);
    EXPECT_EQ(readText("torvik.log"), " Info: kept\n");
}

TEST_F(ReportTest, LinesStayWholeWithManyThreads)
{
    constexpr int threadCount = 8;
    constexpr int linesPerThread = 400;
    setDebugLevel(1);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        // The thread number is captured by value because the loop variable changes while the
        // threads are running.
        threads.emplace_back([t] {
            // Length and letter both depend on the thread: thread 0 writes 100 times 'a', thread 7
            // writes 359 times 'h'. A line that was cut or mixed with another thread's text cannot
            // match.
            const std::string filler(100 + t * 37, static_cast<char>('a' + t));
            for (int i = 0; i < linesPerThread; ++i) {
                const std::string message = std::to_string(t) + ":" + std::to_string(i) + ":" + filler;
                if (i % 2)
                    ReportInfo(message.c_str(), 1);
                else
                    ReportWarning(t, message.c_str(), 1);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();

    auto lines = logLines();
    // Eight threads with 400 lines each give 3200, and the banner, erased next, is the one extra.
    ASSERT_EQ(lines.size(), 1u + threadCount * linesPerThread);
    lines.erase(lines.begin());
    std::set<std::string> seen;
    for (const std::string& line : lines) {
        const std::string infoPrefix = " Info: ";
        size_t start = infoPrefix.size();
        // rfind with position 0 tests whether the line starts with the prefix. Warnings start with
        // a code instead, so their message is found behind the 10 characters of " Warning: ".
        if (line.rfind(infoPrefix, 0) != 0) {
            const size_t warning = line.find(" Warning: ");
            ASSERT_NE(warning, std::string::npos) << line;
            start = warning + 10;
        }
        const std::string message = line.substr(start);
        // stoi stops at the first colon: "3:17:ddd..." gives 3, and the filler must then be 211
        // times 'd'.
        const int t = std::stoi(message);
        const std::string filler(100 + t * 37, static_cast<char>('a' + t));
        ASSERT_EQ(message.substr(message.rfind(':') + 1), filler) << "broken line: " << line;
        // Keeps the "3:17" part, which is unique to one report. With 3200 lines and 3200 different
        // keys, no line is missing or doubled.
        seen.insert(message.substr(0, message.rfind(':')));
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(threadCount * linesPerThread));
}

TEST_F(ReportTest, TwoProcessesAppendWholeLines)
{
    constexpr int linesEach = 300;
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    // Longer than a stdio buffer, so a line written in pieces would show.
    const std::string filler(9000, child == 0 ? 'c' : 'p');
    // Parent and child both run this loop at the same time, so their lines may interleave in any
    // order and the checks below do not rely on one.
    for (int i = 0; i < linesEach; ++i)
        ReportError(i, filler.c_str());
    // The child leaves here at once. _exit skips exit handlers and the flushing of inherited stdio
    // buffers, and keeps the child from running the checks and the remaining tests a second time.
    if (child == 0)
        _exit(0);
    int status = 0;
    // The log may be read only after the child has ended, otherwise some of its lines could still
    // be missing.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    const auto lines = logLines();
    ASSERT_EQ(lines.size(), 2u * linesEach);
    int fromChild = 0;
    for (const std::string& line : lines) {
        // The 8 is the length of " Error: ", so what remains is the message without its code.
        const std::string text = line.substr(line.find(" Error: ") + 8);
        ASSERT_TRUE(text == std::string(9000, 'c') || text == std::string(9000, 'p')) << line.substr(0, 40);
        fromChild += text[0] == 'c';
    }
    // With 600 lines in all, 300 from the child leave exactly 300 for the parent.
    EXPECT_EQ(fromChild, linesEach);
}

TEST_F(ReportTest, PlatformLinesArriveAsInfosOfTheirLevel)
{
    setDebugLevel(2);
    // The platform's level goes through the same filter as a report's: 2 passes at debug level 2,
    // and 3 is dropped.
    platform::log(2, "Using the virtual backend.");
    platform::log(3, "too detailed");
    const auto lines = logLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], " Info: Using the virtual backend.");
}

}  // namespace
