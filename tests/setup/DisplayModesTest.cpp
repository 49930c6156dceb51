// The mode list: which modes are offered, in what order, their texts, the 256-mode bound,
// and the SDL enumeration with a working and a missing video driver.
#include <cstdlib>
#include <gtest/gtest.h>

#include "DisplayModes.h"
#include "SdlDisplayModes.h"

using namespace quaverosetup;

namespace {

// Feeds ModeTables made-up mode lists through a ModeEnumerator and checks what is counted, listed
// and described; the last two tests read the modes from SDL instead. fromList wraps a vector in a
// lambda that hands out one mode per index and returns false outside the vector. The lambda refers
// to the vector and to highestAsked without copying them, so both must outlive the enumerate call;
// the temporary in fromList({}) lasts just until the end of that statement.
ModeEnumerator fromList(const std::vector<DisplayMode>& modes, int* highestAsked = nullptr)
{
    return [&modes, highestAsked](int index, DisplayMode& mode) {
        // Recorded before the range check, so an index that is then refused counts as asked for
        // too.
        if (highestAsked)
            *highestAsked = std::max(*highestAsked, index);
        if (index < 0 || index >= static_cast<int>(modes.size()))
            return false;
        mode = modes[index];
        return true;
    };
}

}  // namespace

TEST(DisplayModes, OnlySixteenBitModesOfAtLeast800x600AreSuitable)
{
    struct Case {
        DisplayMode mode;
        bool suitable;
    };
    // Both size limits are inclusive and apply separately: one pixel less in either direction
    // fails. The depth must be exactly 16, so 32 bits is refused just like 15 or 8.
    const Case cases[] = {
        {{800, 600, 16}, true},
        {{1920, 1080, 16}, true},
        {{800, 480, 16}, false},
        {{640, 480, 16}, false},
        {{799, 600, 16}, false},
        {{800, 599, 16}, false},
        {{1024, 768, 32}, false},
        {{1024, 768, 15}, false},
        {{1024, 768, 8}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isSuitableMode(c.mode), c.suitable)
            << c.mode.width << "x" << c.mode.height << "x" << c.mode.bitsPerPixel;
}

TEST(DisplayModes, Texts)
{
    EXPECT_EQ(modeListText({1024, 768, 16}), "1024 x 768 (16 Bits)");
    EXPECT_EQ(currentModeText(800, 600), "800 x 600 (16 Bits)");
}

TEST(DisplayModes, SuitableModesAreListedInEnumerationOrderWithRepeats)
{
    const std::vector<DisplayMode> machine = {
        {1024, 768, 16},
        {640, 480, 16},
        {1024, 768, 32},
        {800, 600, 16},
        {1024, 768, 16},  // the same resolution at another refresh rate
        {800, 480, 16},
        {1280, 1024, 16},
    };
    ModeTables tables;
    tables.enumerate(fromList(machine));
    // modeCount takes in all seven modes, listedCount just the suitable ones: 640 x 480 and 800 x
    // 480 are too small, and one 1024 x 768 has 32 bits.
    EXPECT_EQ(tables.modeCount(), 7);
    ASSERT_EQ(tables.listedCount(), 4);
    const std::pair<int, int> expected[] = {{1024, 768}, {800, 600}, {1024, 768}, {1280, 1024}};
    for (int i = 0; i < 4; ++i) {
        // The argument is the position in the list, not the mode number: position 1 is 800 x 600,
        // which is index 3 of the machine.
        EXPECT_EQ(tables.width(i), expected[i].first) << "position " << i;
        EXPECT_EQ(tables.height(i), expected[i].second) << "position " << i;
    }
    EXPECT_EQ(tables.listText(3), "1280 x 1024 (16 Bits)");
}

TEST(DisplayModes, NoSuitableModeLeavesTheListEmpty)
{
    const std::vector<DisplayMode> machine = {{640, 480, 16}, {1024, 768, 32}};
    ModeTables tables;
    tables.enumerate(fromList(machine));
    EXPECT_EQ(tables.modeCount(), 2);
    EXPECT_EQ(tables.listedCount(), 0);

    // The same tables are filled a second time, so the count must drop from 2 to 0 with nothing
    // left over from the first run.
    tables.enumerate(fromList({}));
    EXPECT_EQ(tables.modeCount(), 0);
    EXPECT_EQ(tables.listedCount(), 0);
}

TEST(DisplayModes, EnumerationStopsAtTheTablesSize)
{
    std::vector<DisplayMode> machine(300, DisplayMode{800, 600, 16});
    // The one different mode lies past the tables' end, so the last listed width must still be
    // 800.
    machine[299] = {1600, 1200, 16};
    int highestAsked = -1;
    ModeTables tables;
    tables.enumerate(fromList(machine, &highestAsked));
    EXPECT_EQ(highestAsked, kMaxDisplayModes - 1) << "mode numbers past the tables are never asked for";
    EXPECT_EQ(tables.modeCount(), kMaxDisplayModes);
    EXPECT_EQ(tables.listedCount(), kMaxDisplayModes);
    EXPECT_EQ(tables.width(kMaxDisplayModes - 1), 800);
}

TEST(SdlDisplayModes, ReportsTheDisplaysResolutionsAsSixteenBitModes)
{
    // SDL's dummy driver stands for one desktop without any X server.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    std::vector<DisplayMode> modes = readSdlDisplayModes();
    ASSERT_FALSE(modes.empty());
    for (const DisplayMode& mode : modes) {
        EXPECT_GT(mode.width, 0);
        EXPECT_GT(mode.height, 0);
        EXPECT_EQ(mode.bitsPerPixel, 16);
    }
    EXPECT_TRUE(readSdlDisplayModes(0).empty());
    unsetenv("SDL_VIDEODRIVER");
}

TEST(SdlDisplayModes, NoVideoMeansNoModes)
{
    setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
    EXPECT_TRUE(readSdlDisplayModes().empty());
    unsetenv("SDL_VIDEODRIVER");
}
