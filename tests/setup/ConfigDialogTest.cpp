// The main dialog driven in-process through its widgets' callbacks, as the event loop would:
// start-up state, each event's effect on the fields and the settings, and what reaches the
// file when. FLTK needs an X display even for widgets never shown: the tests get their own.
#include <cstdlib>

#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Hold_Browser.H>
#include <FL/Fl_Output.H>
#include <gtest/gtest.h>

#include "ConfigDialog.h"
#include "DialogResources.h"
#include "TestSupport.h"
#include "XServer.h"

using namespace quaverosetup;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// Runs the settings dialog against a made-up list of display modes and compares its fields, its
// settings and the bytes of its file after each step. The fixture starts one X server for the
// whole suite and points DISPLAY at it before any dialog is built. Every test then opens its own
// dialog, changes widgets and runs their callbacks by hand, since setting a value in code does not
// notify anyone. Error messages from the dialog are collected in the fixture's failures list,
// except where a test passes its own handler.
const std::vector<uint8_t> kDefaultBytes{0x32, 0, 0, 0, 0x20, 0x03, 0, 0, 0x58, 0x02, 0, 0, 0x00, 0x01};

// The dialog's list leaves out 640 x 480 and the 32 bit mode and keeps the order of the rest, so
// its positions differ from the ones here.
const std::vector<DisplayMode> kMachine
    = {{640, 480, 16}, {1024, 768, 16}, {1024, 768, 32}, {800, 600, 16}, {1280, 1024, 16}};

bool machineModes(int index, DisplayMode& mode)
{
    // False tells the caller that the modes have run out, and leaves mode untouched. The index
    // must not be negative.
    if (index >= static_cast<int>(kMachine.size()))
        return false;
    mode = kMachine[index];
    return true;
}

// Picks a list line (counted from 0) as a click would, and sends the list's notification.
void pick(Fl_Hold_Browser& list, int position)
{
    // FLTK counts browser lines from 1 and uses 0 for no selection, hence the added 1.
    list.value(position + 1);
    list.do_callback();
}

void press(ConfigDialog& dialog, int id)
{
    Fl_Widget* button = dialog.control(id);
    ASSERT_NE(button, nullptr);
    button->do_callback();
}

class ConfigDialogTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        server = new testsupport::XServer;
        if (server->running())
            setenv("DISPLAY", server->display().c_str(), 1);
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    void SetUp() override
    {
        // Without a display FLTK could not open its widgets, so the test is skipped and not
        // counted as failed.
        if (!server->running())
            GTEST_SKIP() << "no X server for the widgets: " << server->failure();
    }

    static testsupport::XServer* server;
    std::vector<std::string> failures;
    std::unique_ptr<ConfigDialog> open(const std::string& path = kSettingsFileName)
    {
        // The callback captures the fixture, so the dialog must not outlive the test that opened
        // it.
        return std::make_unique<ConfigDialog>(
            path, machineModes, [this](const std::string& message) { failures.push_back(message); });
    }
};

testsupport::XServer* ConfigDialogTest::server = nullptr;

}  // namespace

TEST_F(ConfigDialogTest, WithoutAFileTheDefaultsShowAndOkWritesThem)
{
    auto dialog = open();
    EXPECT_STREQ(dialog->modeField().value(), "800 x 600 (16 Bits)");
    EXPECT_STREQ(dialog->latencyField().value(), "50 Miliseconds");
    EXPECT_FALSE(dialog->windowedBox().value());
    EXPECT_EQ(dialog->modeList().value(), 0) << "no initial selection";
    EXPECT_EQ(dialog->latencyList().value(), 0) << "no initial selection";
    EXPECT_FALSE(std::filesystem::exists(kSettingsFileName)) << "start-up writes nothing";

    press(*dialog, kIdOk);
    EXPECT_EQ(readFile(kSettingsFileName), kDefaultBytes);
    EXPECT_TRUE(failures.empty());
}

TEST_F(ConfigDialogTest, ListsHoldTheSuitableModesAndTheLatencySteps)
{
    auto dialog = open();
    Fl_Hold_Browser& modes = dialog->modeList();
    ASSERT_EQ(modes.size(), 3);
    EXPECT_STREQ(modes.text(1), "1024 x 768 (16 Bits)");
    EXPECT_STREQ(modes.text(2), "800 x 600 (16 Bits)");
    EXPECT_STREQ(modes.text(3), "1280 x 1024 (16 Bits)");
    Fl_Hold_Browser& latencies = dialog->latencyList();
    // Line n stands for n times 10 ms, from 10 up to 240.
    ASSERT_EQ(latencies.size(), 24);
    EXPECT_STREQ(latencies.text(1), "10 ms.");
    EXPECT_STREQ(latencies.text(24), "240 ms.");
}

TEST_F(ConfigDialogTest, ChoicesChangeTheFieldsAndReachTheFileOnlyOnApply)
{
    auto dialog = open();
    pick(dialog->latencyList(), 2);
    EXPECT_STREQ(dialog->latencyField().value(), "30 Miliseconds");
    // Position 2 is the third suitable mode, 1280 x 1024, although the third entry of kMachine is
    // 1024 x 768 with 32 bits.
    pick(dialog->modeList(), 2);
    EXPECT_STREQ(dialog->modeField().value(), "1280 x 1024 (16 Bits)");
    dialog->windowedBox().value(1);
    dialog->windowedBox().do_callback();
    EXPECT_EQ(dialog->settings().windowed, 1);
    EXPECT_FALSE(std::filesystem::exists(kSettingsFileName));

    press(*dialog, kIdApply);
    // Three little-endian 32-bit numbers come first: latency 30, width 0x0500 = 1280 and height
    // 0x0400 = 1024. The windowed flag follows at offset 12, then a last byte that stays 1 as in
    // the defaults.
    const std::vector<uint8_t> applied{30, 0, 0, 0, 0x00, 0x05, 0, 0, 0x00, 0x04, 0, 0, 1, 1};
    EXPECT_EQ(readFile(kSettingsFileName), applied);

    // Unchecking clears the flag again; the dialog stays usable after Apply.
    dialog->windowedBox().value(0);
    dialog->windowedBox().do_callback();
    press(*dialog, kIdOk);
    std::vector<uint8_t> cleared = applied;
    // Only the windowed byte may differ from the first write; latency and resolution must survive
    // the second one.
    cleared[12] = 0;
    EXPECT_EQ(readFile(kSettingsFileName), cleared);
}

TEST_F(ConfigDialogTest, CancelAndClosingLeaveTheFileAsItWas)
{
    const std::vector<uint8_t> before{0x64, 0, 0, 0, 0x00, 0x04, 0, 0, 0x00, 0x03, 0, 0, 0x01, 0x00};
    writeFile(kSettingsFileName, before);
    // Both ways out are tried, the Cancel button and the window's own callback. The second round
    // opens a new dialog on the same file, so it also depends on the first having left it alone.
    for (bool viaWindow : {false, true}) {
        auto dialog = open();
        EXPECT_TRUE(dialog->windowedBox().value()) << "the box follows the file";
        EXPECT_STREQ(dialog->latencyField().value(), "100 Miliseconds");
        // Each choice differs from the file, 10 against 100 ms, 800 x 600 against 1024 x 768 and
        // unchecked against checked, so an unwanted write would show in the bytes.
        pick(dialog->latencyList(), 0);
        pick(dialog->modeList(), 1);
        dialog->windowedBox().value(0);
        dialog->windowedBox().do_callback();
        if (viaWindow)
            dialog->window().do_callback();
        else
            press(*dialog, kIdCancel);
        EXPECT_EQ(readFile(kSettingsFileName), before);
    }
}

TEST_F(ConfigDialogTest, OkKeepsTheLastByteOfTheFile)
{
    // The last byte is 0 here but 1 in the defaults, so writing the default value back would be
    // noticed. The latency goes from 20 to 60, the sixth step.
    writeFile(kSettingsFileName, {0x14, 0, 0, 0, 0x20, 0x03, 0, 0, 0x58, 0x02, 0, 0, 0x00, 0x00});
    auto dialog = open();
    pick(dialog->latencyList(), 5);
    press(*dialog, kIdOk);
    EXPECT_EQ(readFile(kSettingsFileName),
        (std::vector<uint8_t>{60, 0, 0, 0, 0x20, 0x03, 0, 0, 0x58, 0x02, 0, 0, 0x00, 0x00}));
}

TEST_F(ConfigDialogTest, AnEmptyModeListKeepsTheStoredResolution)
{
    // The mode source answers false at the first index, which leaves the list empty.
    auto dialog = std::make_unique<ConfigDialog>(
        kSettingsFileName, [](int, DisplayMode&) { return false; }, [](const std::string&) {});
    EXPECT_EQ(dialog->modeList().size(), 0);
    // A notification without a selected line changes nothing.
    dialog->modeList().do_callback();
    // This list does have lines, but none is selected, so the latency must stay at 50.
    dialog->latencyList().do_callback();
    EXPECT_STREQ(dialog->modeField().value(), "800 x 600 (16 Bits)");
    EXPECT_EQ(dialog->settings().width, 800);
    EXPECT_EQ(dialog->settings().latency, 50);
}

TEST_F(ConfigDialogTest, AFailedWriteIsReportedAndOkKeepsTheDialogOpen)
{
    // The folder does not exist, so the file cannot be created and the write fails.
    auto dialog = open("no-such-folder/qvr.cfg");
    // The window has to be shown first; otherwise shown() would be false at the end whether or not
    // OK had closed it.
    dialog->window().show();
    press(*dialog, kIdOk);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_NE(failures[0].find("no-such-folder/qvr.cfg"), std::string::npos) << failures[0];
    EXPECT_TRUE(dialog->window().shown());
}
