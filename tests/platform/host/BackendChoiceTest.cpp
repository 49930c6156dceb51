// The one-time choice of a backend from TORVIK_PLATFORM, each case in a fresh process of its own
// (the choice is made once per process): a named backend, the default, and the logged fallback
// to the virtual machine when the named one cannot start or no backend has the name.
#include "platform/host.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {

std::string logged;

void keepLine(int, const char* text) { logged += text; }

// Chooses under the given settings and reports the backend and the log line on stderr.
[[noreturn]] void chooseAndReport(const char* wanted, const char* videoDriver)
{
    if (wanted)
        setenv("TORVIK_PLATFORM", wanted, 1);
    else
        unsetenv("TORVIK_PLATFORM");
    setenv("SDL_VIDEODRIVER", videoDriver, 1);
    platform::setLogSink(keepLine);
    const char* chosen = platform::backendName();
    std::fprintf(stderr, "chose %s; log: %s\n", chosen, logged.c_str());
    std::exit(0);
}

class BackendChoice : public ::testing::Test {
protected:
    // Each death test re-runs the binary for its one test, so nothing has chosen before.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

}  // namespace

TEST_F(BackendChoice, NamedBackendIsUsed)
{
    EXPECT_EXIT(
        chooseAndReport("virtual", "offscreen"), ::testing::ExitedWithCode(0), "chose virtual; log: \n");
}

TEST_F(BackendChoice, SdlIsTheDefault)
{
    EXPECT_EXIT(chooseAndReport(nullptr, "offscreen"), ::testing::ExitedWithCode(0), "chose sdl; log: \n");
}

TEST_F(BackendChoice, BackendThatCannotStartFallsBackWithALogLine)
{
    EXPECT_EXIT(chooseAndReport("sdl", "no-such-driver"), ::testing::ExitedWithCode(0),
        "chose virtual; log: Platform backend 'sdl' is not usable here; using the virtual machine\\.");
}

TEST_F(BackendChoice, UnknownNameFallsBackWithALogLine)
{
    EXPECT_EXIT(chooseAndReport("nonsense", "offscreen"), ::testing::ExitedWithCode(0),
        "chose virtual; log: Unknown platform backend 'nonsense'; using the virtual machine\\.");
}
