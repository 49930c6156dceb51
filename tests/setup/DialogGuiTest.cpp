// The real QuaveroSetup on a private Xvfb, driven with xdotool the way a user would: clicks on
// the controls where the layout puts them, keys, the context menu and F1. Every wait is
// bounded; the program and the server are ended whatever happens. The screenshot of the dialog
// is saved for the README.
#include <gtest/gtest.h>
#include <unistd.h>

#include "DialogResources.h"
#include "Settings.h"
#include "TestSupport.h"
#include "XServer.h"

using namespace quaverosetup;
using namespace std::chrono_literals;
using testsupport::readFile;
using testsupport::run;
using testsupport::waitUntil;
using testsupport::writeFile;

namespace {

const std::vector<uint8_t> kDefaultBytes{0x32, 0, 0, 0, 0x20, 0x03, 0, 0, 0x58, 0x02, 0, 0, 0x00, 0x01};
const char* const kMainTitle = "^Quavero Config Tool V1[.]1 ";
const char* const kAboutTitle = "^About Quavero Config Tool$";

class DialogGuiTest : public testing::Test {
protected:
    void SetUp() override
    {
        for (const char* tool : {"Xvfb", "xdotool"})
            if (!testsupport::haveProgram(tool))
                GTEST_SKIP() << tool << " is not installed";
        server = std::make_unique<testsupport::XServer>();
        if (!server->running())
            GTEST_SKIP() << server->failure();
    }

    void TearDown() override
    {
        program.reset();
        server.reset();
    }

    // Starts the dialog in the current directory and waits for its window.
    std::string start()
    {
        // A sanitizer build of the program must not fail its exit over the libraries' leaks.
        program = std::make_unique<testsupport::Program>(std::vector<std::string>{QUAVEROSETUP_EXECUTABLE},
            std::vector<std::string>{"DISPLAY=" + server->display(),
                std::string("LSAN_OPTIONS=suppressions=") + QUAVEROSETUP_LSAN_SUPPRESSIONS});
        std::string window;
        waitUntil(10s, [&] { return !(window = findWindow(kMainTitle)).empty(); });
        return window;
    }

    // xdotool on our display, bounded in time; its output without the last newline.
    std::string xdotool(const std::string& arguments)
    {
        std::string out;
        run("DISPLAY=" + server->display() + " timeout 10 xdotool " + arguments + " 2>/dev/null", &out);
        while (!out.empty() && out.back() == '\n')
            out.pop_back();
        return out;
    }

    std::string findWindow(const std::string& title)
    {
        std::string found = xdotool("search --onlyvisible --name '" + title + "'");
        return found.substr(0, found.find('\n'));
    }

    // Clicks a control of a dialog; `dy` < 0 means the middle, otherwise that many pixels down.
    void click(const std::string& window, const DialogResource& dialog, int id, int button = 1, int dy = -1)
    {
        const ControlResource* control = findControl(dialog, id);
        ASSERT_NE(control, nullptr);
        DialogRect r = toPixels(control->rect);
        int x = r.x + r.width / 2;
        int y = r.y + (dy < 0 ? r.height / 2 : dy);
        xdotool("mousemove --window " + window + " " + std::to_string(x) + " " + std::to_string(y) + " click "
            + std::to_string(button));
    }

    // The first line of a list box: a little below its top edge.
    void clickFirstLine(const std::string& window, int id) { click(window, mainDialogResource(), id, 1, 8); }

    bool waitForFile(const std::vector<uint8_t>& bytes)
    {
        return waitUntil(5s, [&] { return readFile(kSettingsFileName) == bytes; });
    }

    void expectExitWithin(std::chrono::milliseconds limit)
    {
        int status = -1;
        ASSERT_TRUE(program->waitForExit(limit, &status)) << "the dialog did not close";
        EXPECT_EQ(status, 0);
    }

    std::unique_ptr<testsupport::XServer> server;
    std::unique_ptr<testsupport::Program> program;
};

}  // namespace

TEST_F(DialogGuiTest, OkWithoutAFileWritesTheDefaultsAndTheWindowHasItsIcons)
{
    std::string window = start();
    ASSERT_FALSE(window.empty()) << "no dialog window appeared";
    if (testsupport::haveProgram("xprop")) {
        std::string properties;
        run("DISPLAY=" + server->display() + " timeout 10 xprop -id " + window + " WM_CLASS _NET_WM_ICON",
            &properties);
        EXPECT_NE(properties.find("\"QuaveroSetup\""), std::string::npos) << "window class";
        EXPECT_NE(properties.find("Icon (32 x 32)"), std::string::npos) << "big icon";
        EXPECT_NE(properties.find("Icon (16 x 16)"), std::string::npos) << "small icon";
    }
    click(window, mainDialogResource(), kIdOk);
    expectExitWithin(5s);
    EXPECT_EQ(readFile(kSettingsFileName), kDefaultBytes);
}

TEST_F(DialogGuiTest, ThirdLatencyEntryAndTheModeReachTheFileOnApply)
{
    std::string window = start();
    ASSERT_FALSE(window.empty()) << "no dialog window appeared";
    // The first line, then two lines down with the keyboard: the third entry, 30 ms.
    clickFirstLine(window, kIdLatencyList);
    xdotool("key Down Down");
    // Under Xvfb SDL reports the one 1024 x 768 mode of the screen.
    clickFirstLine(window, kIdModeList);
    click(window, mainDialogResource(), kIdApply);
    const std::vector<uint8_t> applied{30, 0, 0, 0, 0x00, 0x04, 0, 0, 0x00, 0x03, 0, 0, 0x00, 0x01};
    EXPECT_TRUE(waitForFile(applied)) << "Apply did not write latency 30 and 1024 x 768";

    if (testsupport::haveProgram("import")) {
        ASSERT_EQ(
            run("DISPLAY=" + server->display() + " timeout 10 import -window " + window + " shot.png"), 0);
        std::string size;
        run("identify -format '%wx%h' shot.png", &size);
        DialogRect whole = toPixels({0, 0, mainDialogResource().width, mainDialogResource().height});
        EXPECT_EQ(size, std::to_string(whole.width) + "x" + std::to_string(whole.height));
        // Into place whole, so a reader never sees half a picture.
        std::string part = QUAVEROSETUP_SCREENSHOT "." + std::to_string(getpid());
        std::error_code error;
        std::filesystem::copy_file(
            "shot.png", part, std::filesystem::copy_options::overwrite_existing, error);
        std::filesystem::rename(part, QUAVEROSETUP_SCREENSHOT, error);
        EXPECT_FALSE(error) << "screenshot not saved: " << error.message();
    }

    // Escape closes like Cancel: the applied file stays as it is.
    xdotool("mousemove --window " + window + " 5 5 key Escape");
    expectExitWithin(5s);
    EXPECT_EQ(readFile(kSettingsFileName), applied);
}

TEST_F(DialogGuiTest, TheCheckBoxSetsWindowedAndEnterSaves)
{
    std::string window = start();
    ASSERT_FALSE(window.empty()) << "no dialog window appeared";
    click(window, mainDialogResource(), kIdWindowed);
    // Enter presses the default button, OK.
    xdotool("key Return");
    expectExitWithin(5s);
    std::vector<uint8_t> windowed = kDefaultBytes;
    windowed[12] = 1;
    EXPECT_EQ(readFile(kSettingsFileName), windowed);
}

TEST_F(DialogGuiTest, CancelAfterChangesLeavesTheFileByteForByte)
{
    const std::vector<uint8_t> before{0x78, 0, 0, 0, 0x00, 0x05, 0, 0, 0x00, 0x04, 0, 0, 0x01, 0x00};
    writeFile(kSettingsFileName, before);
    std::string window = start();
    ASSERT_FALSE(window.empty()) << "no dialog window appeared";
    clickFirstLine(window, kIdLatencyList);
    clickFirstLine(window, kIdModeList);
    click(window, mainDialogResource(), kIdWindowed);
    click(window, mainDialogResource(), kIdCancel);
    expectExitWithin(5s);
    EXPECT_EQ(readFile(kSettingsFileName), before);
}

TEST_F(DialogGuiTest, AboutOpensFromTheContextMenuAndFromF1)
{
    std::string window = start();
    ASSERT_FALSE(window.empty()) << "no dialog window appeared";

    // Right button on the dialog, then the menu's one entry just below and right of the pointer.
    click(window, mainDialogResource(), kIdModeField, 3);
    xdotool("mousemove_relative 20 8 click 1");
    std::string about;
    ASSERT_TRUE(waitUntil(5s, [&] { return !(about = findWindow(kAboutTitle)).empty(); }))
        << "the context menu did not open the about dialog";
    click(about, aboutDialogResource(), kIdOk);
    EXPECT_TRUE(waitUntil(5s, [&] { return findWindow(kAboutTitle).empty(); })) << "OK did not close it";

    xdotool("mousemove --window " + window + " 5 5 key F1");
    ASSERT_TRUE(waitUntil(5s, [&] { return !(about = findWindow(kAboutTitle)).empty(); }))
        << "F1 did not open the about dialog";
    click(about, aboutDialogResource(), kIdOk);
    EXPECT_TRUE(waitUntil(5s, [&] { return findWindow(kAboutTitle).empty(); })) << "OK did not close it";

    click(window, mainDialogResource(), kIdCancel);
    expectExitWithin(5s);
    EXPECT_FALSE(std::filesystem::exists(kSettingsFileName));
}
