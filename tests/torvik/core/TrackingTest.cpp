// Interface tracking: registration only with diagnostics on, the release protocol before, during
// and after a console, and the shutdown report of forgotten objects with its DIAG dumps.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "CoreTestHelpers.h"
#include "core/Tracking.h"
#include "torvik/Diagnostics.h"
#include "torvik/Report.h"
#include "torvik/Tracked.h"

using coretest::logLines;

namespace {

// A tracked object as every factory makes them, counting its deletions.
class Thing final : public Tracked {
public:
    // Registration comes after construction, so the registry receives a finished object. The
    // object keeps a reference to the caller's counter and increments it on destruction, so the
    // counter must outlive the object.
    static Thing* make(const char* typeName, int& deleted)
    {
        auto* thing = new Thing(typeName, deleted);
        registerInterface(thing);
        return thing;
    }

    // The answer of unregisterInterface decides the object's fate: 0 deletes it, while anything
    // else, such as the -1 given once the console is gone, leaves it allocated. The caller gets 0
    // in both cases, so the tests tell the two apart by the deletion counter.
    int release() override
    {
        if (unregisterInterface(this) == 0)
            delete this;
        return 0;
    }
    const char* getTypeName() override { return typeName; }

private:
    // Constructor and destructor are private, so objects come from make and end through release;
    // one on the stack would not compile.
    Thing(const char* typeName, int& deleted)
        : typeName(typeName)
        , deleted(deleted)
    {
    }
    ~Thing() { ++deleted; }

    // Only the pointer is kept, so the text must live as long as the object. The tests pass string
    // literals.
    const char* typeName;
    int& deleted;
};

// The log without the debug-level banners.
std::vector<std::string> reportLines()
{
    // The result keeps the order of the log. Searching backwards from position 0 can match only at
    // the start of the line, which makes the call a prefix test.
    std::vector<std::string> lines;
    for (const std::string& line : logLines()) {
        if (line.rfind("----------------- DEBUG LEVEL:", 0) != 0)
            lines.push_back(line);
    }
    return lines;
}

bool exists(const char* path) { return std::filesystem::exists(path); }

// A fresh child process starts in the directory the binary was started from: it works in a
// directory of its own, made here and removed by finishChild.
std::filesystem::path enterChildDirectory()
{
    // mkdtemp overwrites the six X characters in place, so it needs a writable buffer, and
    // afterwards the string holds the name of the directory really made.
    std::string pattern = (std::filesystem::temp_directory_path() / "torvik-child-XXXXXX").string();
    // Status 2 differs from both results of finishChild, and the parent, which expects 0, still
    // counts it as a failure.
    if (!mkdtemp(pattern.data()))
        std::exit(2);
    std::filesystem::current_path(pattern);
    return pattern;
}

// Turns the child's verdict into its exit status, the one result the parent checks: 0 for ok, 1
// otherwise. Clean-up errors go into the ignored error code, so they neither throw nor change the
// verdict.
[[noreturn]] void finishChild(const std::filesystem::path& directory, bool ok)
{
    // Steps out first, so that the process is not working inside the directory it is about to
    // remove.
    std::filesystem::current_path(directory.parent_path());
    std::error_code ignored;
    std::filesystem::remove_all(directory, ignored);
    std::exit(ok ? 0 : 1);
}

// Tracking and the console are process-wide and only ever switched on: the tests that need
// them fresh run in a child process started anew (a "threadsafe" death test), whatever ran
// before them in this one.
class TrackingTest : public testing::Test {
protected:
    // Diagnostics must be on before a test makes its objects, because objects made earlier are
    // never listed. Level 1 lets the info lines into the log; at level 0 they are filtered out.
    void SetUp() override
    {
        enableDiagnostics();
        setConsoleExists(true);
        setDebugLevel(1);
    }
    // Only the debug level goes back. The registry lives on in this process, so each test has to
    // release what it made, or the next report would list the leftovers.
    void TearDown() override { setDebugLevel(0); }
};

TEST(TrackingFreshTest, TrackingOffRegistersAndReportsNothing)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in the child, where a failed EXPECT would not reach the parent. Its checks
    // are therefore gathered in booleans and handed over as the exit status. The second report has
    // two lines, the opening and the all-released message, although the bitmap is still alive at
    // that point.
    EXPECT_EXIT(
        {
            const auto directory = enterChildDirectory();
            setConsoleExists(true);
            setDebugLevel(1);
            int deleted = 0;
            Thing* bitmap = Thing::make("Bitmap", deleted);
            reportForgottenInterfaces();
            const bool quiet = reportLines().empty() && !exists("DIAG0.bmp");
            // Objects made before tracking was switched on are never reported later.
            enableDiagnostics();
            reportForgottenInterfaces();
            const auto lines = reportLines();
            const bool notListed
                = lines.size() == 2 && lines[1].find("All interfaces were released") != std::string::npos;
            bitmap->release();
            finishChild(directory, quiet && notListed && deleted == 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(TrackingFreshTest, ReleaseBeforeDuringAndAfterTheConsole)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The deletion counter traces the protocol: 1 after the stream, 2 after the font, still 2 when
    // the bitmap is released without a console, and 3 once a console exists again. The refused
    // release leaves the bitmap registered, which is why the later report has three lines:
    // opening, warning and total.
    EXPECT_EXIT(
        {
            const auto directory = enterChildDirectory();
            enableDiagnostics();
            int deleted = 0;
            bool ok = !consoleExists();
            // Before the first console, objects are released as usual.
            Thing::make("ResourceStream", deleted)->release();
            ok = ok && deleted == 1;

            setConsoleExists(true);
            ok = ok && consoleExists();
            Thing* kept = Thing::make("Bitmap", deleted);
            Thing::make("Font", deleted)->release();
            ok = ok && deleted == 2;

            // After DestroyConsole, release answers 0 and leaves the object allocated.
            setConsoleExists(false);
            ok = ok && kept->release() == 0 && deleted == 2;
            ok = ok && unregisterInterface(kept) == -1;

            // A second console sees the same registry, and releases delete again.
            setConsoleExists(true);
            setDebugLevel(1);
            reportForgottenInterfaces();
            const auto lines = reportLines();
            ok = ok && lines.size() == 3 && lines[1] == "-1 Warning: Interface not released: Bitmap";
            ok = ok && kept->release() == 0 && deleted == 3;
            finishChild(directory, ok);
        },
        testing::ExitedWithCode(0), "");
}

TEST_F(TrackingTest, ForgottenBitmapIsReportedAndDumped)
{
    int deleted = 0;
    Thing* first = Thing::make("Bitmap", deleted);
    // Releasing one of two objects of the same type shows that the registry tells them apart by
    // object and not by type name.
    Thing* second = Thing::make("Bitmap", deleted);
    EXPECT_EQ(second->release(), 0);
    EXPECT_EQ(deleted, 1);
    // The file is planted under number 0, the number the single forgotten object will get, so the
    // dump has to replace existing content.
    testsupport::writeText("DIAG0.bmp", "stale picture from an earlier run");

    reportForgottenInterfaces();
    EXPECT_EQ(reportLines(),
        (std::vector<std::string>{
            " Info: Running Diagnostics.",
            "-1 Warning: Interface not released: Bitmap",
            "0 Warning: Total 1 interfaces not released.",
        }));
    EXPECT_TRUE(exists("DIAG0.bmp"));
    EXPECT_NE(testsupport::readText("DIAG0.bmp"), "stale picture from an earlier run")
        << "the dump truncates";
    EXPECT_FALSE(exists("DIAG1.bmp"));
    EXPECT_EQ(deleted, 1) << "forgotten objects stay allocated";

    // Reporting does not use the object up: a normal release still deletes it, and it also empties
    // the registry for the following tests.
    first->release();
    EXPECT_EQ(deleted, 2);
}

TEST_F(TrackingTest, EverythingReleased)
{
    int deleted = 0;
    for (const char* type : {"Bitmap", "Mesh", "Connection"})
        Thing::make(type, deleted)->release();
    EXPECT_EQ(deleted, 3);
    reportForgottenInterfaces();
    EXPECT_EQ(reportLines(),
        (std::vector<std::string>{
            " Info: Running Diagnostics.",
            " Info: Diagnostics complete.  All interfaces were released!",
        }));
    EXPECT_FALSE(exists("DIAG0.bmp"));

    // At the default debug level the infos are filtered and the log stays untouched.
    setDebugLevel(0);
    // With the old log gone, the existence of the file alone tells whether the next report wrote
    // anything.
    std::filesystem::remove("torvik.log");
    reportForgottenInterfaces();
    EXPECT_FALSE(exists("torvik.log"));
}

TEST_F(TrackingTest, DumpNumbersCountEveryForgottenObject)
{
    int deleted = 0;
    std::vector<Thing*> things;
    for (const char* type : {"Mesh", "Bitmap", "Font", "Bitmap", "Bitmaps", "SoundBuffer"})
        things.push_back(Thing::make(type, deleted));
    // Two reports in a row with no release between them must come out the same, line for line.
    reportForgottenInterfaces();
    reportForgottenInterfaces();

    const auto lines = reportLines();
    // Each report takes eight lines: the opening, six warnings and the total. The assertion is
    // fatal because the code below indexes into these lines.
    ASSERT_EQ(lines.size(), 2 * 8u);
    EXPECT_EQ(lines[7], "0 Warning: Total 6 interfaces not released.");
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 8),
        std::vector<std::string>(lines.begin() + 8, lines.end()))
        << "the report leaves the registry as it was";
    // The order in which the registry lists its objects is not assumed. A multiset ignores order
    // but still counts both bitmaps.
    std::multiset<std::string> listed;
    const std::string prefix = "-1 Warning: Interface not released: ";
    for (int n = 0; n < 6; ++n) {
        const std::string& line = lines[1 + n];
        ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
        const std::string type = line.substr(prefix.size());
        listed.insert(type);
        // The dump number is the object's position in the report, not a count of bitmaps. If the
        // bitmaps came second and fourth, the files would be DIAG1.bmp and DIAG3.bmp, with no
        // DIAG0.bmp. The type must match exactly, so "Bitmaps" gets no dump.
        const std::string dump = "DIAG" + std::to_string(n) + ".bmp";
        EXPECT_EQ(exists(dump.c_str()), type == "Bitmap") << dump << " for " << type;
    }
    EXPECT_EQ(
        listed, (std::multiset<std::string>{"Mesh", "Bitmap", "Font", "Bitmap", "Bitmaps", "SoundBuffer"}));

    for (Thing* thing : things)
        thing->release();
    EXPECT_EQ(deleted, 6);
}

TEST_F(TrackingTest, UncreatableDumpIsSkipped)
{
    int deleted = 0;
    Thing* bitmap = Thing::make("Bitmap", deleted);
    // A directory of that name keeps the dump file from being opened for writing.
    std::filesystem::create_directory("DIAG0.bmp");
    reportForgottenInterfaces();
    const auto lines = reportLines();
    // Opening, warning and total: the failed dump adds no line of its own and does not cut the
    // report short.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], "0 Warning: Total 1 interfaces not released.");
    EXPECT_TRUE(std::filesystem::is_directory("DIAG0.bmp"));
    bitmap->release();
}

// Sound clips release themselves on their watcher threads while the caller makes objects.
TEST_F(TrackingTest, ThreadsRegisterAndReleaseAtOnce)
{
    constexpr int threadCount = 8;
    constexpr int objectsPerThread = 2000;
    // One counter per thread, so the increments need no lock. The vector gets its full size here
    // and must not grow later, because the objects hold references to its elements.
    std::vector<int> deleted(threadCount, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        // The index is captured by value because the loop goes on changing it. The counters are
        // captured by reference and outlive the threads, which are joined below.
        threads.emplace_back([t, &deleted] {
            std::vector<Thing*> alive;
            for (int i = 0; i < objectsPerThread; ++i) {
                alive.push_back(Thing::make("SoundBuffer", deleted[t]));
                // Releases in batches of three, so registrations and releases from different
                // threads interleave. Of 2000 objects, 666 batches take 1998; the last two are
                // released after the loop.
                if (i % 3 == 2) {
                    for (Thing* thing : alive)
                        thing->release();
                    alive.clear();
                }
            }
            for (Thing* thing : alive)
                thing->release();
        });
    }
    // The counters may be read only after the joins, which order the threads' increments before
    // the checks.
    for (auto& thread : threads)
        thread.join();
    for (int t = 0; t < threadCount; ++t)
        EXPECT_EQ(deleted[t], objectsPerThread);
    reportForgottenInterfaces();
    EXPECT_EQ(reportLines().back(), " Info: Diagnostics complete.  All interfaces were released!");
}

TEST_F(TrackingTest, RegisteringIsByAddressAndHarmlessTwice)
{
    int deleted = 0;
    Thing* thing = Thing::make("Light", deleted);
    // Neither this second registration nor the null may add an entry: the report below must still
    // count 1.
    registerInterface(thing);
    registerInterface(nullptr);
    reportForgottenInterfaces();
    EXPECT_EQ(reportLines().back(), "0 Warning: Total 1 interfaces not released.");

    int otherDeleted = 0;
    Thing* stranger = Thing::make("Camera", otherDeleted);
    // The stranger leaves the registry by hand here. Its release further down still deletes it,
    // because unregistering an unknown address also answers 0.
    EXPECT_EQ(unregisterInterface(stranger), 0);
    EXPECT_EQ(unregisterInterface(stranger), 0) << "unregistering twice is harmless";
    EXPECT_EQ(unregisterInterface(nullptr), 0);
    thing->release();
    stranger->release();

    std::filesystem::remove("torvik.log");
    reportForgottenInterfaces();
    EXPECT_EQ(reportLines().back(), " Info: Diagnostics complete.  All interfaces were released!");
    EXPECT_EQ(deleted + otherDeleted, 2);
}

}  // namespace
