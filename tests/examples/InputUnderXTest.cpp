// The input example in a real X window, driven with xdotool as a user would: a typed key must
// reach it both ways (the virtual key and character through the window procedure, the scan
// code through the Keyboard device's events), a held key through its polled state, a click
// through the Mouse's events, and Escape must end it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "TestSupport.h"
#include "XServer.h"

namespace {

using demotest::Child;
using demotest::XServer;

// xdotool on `display`, bounded in time; its output.
std::string xdotool(const std::string& display, const std::string& arguments)
{
    std::string out;
    testsupport::run("DISPLAY=" + display + " timeout 10 xdotool " + arguments + " 2>/dev/null", &out);
    return out;
}

TEST(InputExampleUnderXvfb, TypedKeysAndClicksArriveAsMessagesAndDeviceEvents)
{
    for (const char* tool : {"Xvfb", "xdotool"})
        if (!testsupport::haveProgram(tool))
            GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh installs it)";
    XServer server("1024x768x16", 15000);
    ASSERT_FALSE(server.display().empty()) << "Xvfb did not start";

    const std::string output = (testsupport::scratchDir() / "input.out").string();
    Child example({EXAMPLE_INPUT, "3000"},
        {"DISPLAY=" + server.display(), "TORVIK_PLATFORM=sdl", "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=disk",
            "SDL_DISKAUDIOFILE=/dev/null", std::string("LSAN_OPTIONS=suppressions=") + LSAN_SUPPRESSIONS},
        output);
    ASSERT_TRUE(example.started());

    std::string window;
    for (int attempt = 0; attempt < 100 && window.empty(); ++attempt) {
        window = xdotool(server.display(), "search --onlyvisible --name '^Torvik input$'");
        window = window.substr(0, window.find('\n'));
        if (window.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_FALSE(window.empty()) << testsupport::readText(output);
    xdotool(server.display(), "windowfocus --sync " + window);
    xdotool(server.display(), "mousemove --window " + window + " 40 30");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    xdotool(server.display(), "key --window " + window + " a");
    xdotool(server.display(), "click --window " + window + " 1");
    // Held across several frames: the polled state sees it.
    xdotool(server.display(), "keydown --window " + window + " space");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    xdotool(server.display(), "keyup --window " + window + " space");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    xdotool(server.display(), "key --window " + window + " Escape");

    ASSERT_EQ(example.wait(30000), 0) << testsupport::readText(output);
    const std::string text = testsupport::readText(output);
    for (const char* expected : {"WM_KEYDOWN virtual key 0x41", "WM_CHAR 'a'", "scan code 0x1e types 'a'",
             "click at (", "space held", "WM_KEYDOWN virtual key 0x1b"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected << " missing from:\n" << text;
    // Escape ended it long before its 3000 frames.
    EXPECT_EQ(text.find("frames: 3000"), std::string::npos) << text;
}

}  // namespace
