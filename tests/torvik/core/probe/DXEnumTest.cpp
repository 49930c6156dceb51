// createDXEnum on the virtual machine, read back by an independent reader (dxenum.py) that
// knows only the chunk format.
#include "torvik/DXProbe.h"
#include "torvik/Report.h"

#include "TestSupport.h"
#include "platform/ddraw.h"
#include "platform/testing.h"

#include <gtest/gtest.h>
#include <sstream>

namespace pt = platform::testing;
using testsupport::run;

namespace {

// One line of the listing printed by dxenum.py: nesting depth, hexadecimal tag, size in bytes,
// then the remaining facts. The root has depth 0, its children depth 1, and the chunks inside a
// driver depth 2.
struct Chunk {
    int depth;
    unsigned tag;
    unsigned size;
    // Words of the form key=value, separated by spaces. A value therefore holds no space itself,
    // as in "[380,_380]".
    std::string facts;

    // Finds the first word that starts with the key and an equals sign. The sign keeps "descSize"
    // from matching "descSizes=[252,_252]". A missing key gives an empty string, so the caller's
    // comparison fails instead of throwing.
    std::string fact(const std::string& key) const
    {
        std::istringstream words(facts);
        std::string word;
        while (words >> word)
            if (word.rfind(key + "=", 0) == 0)
                return word.substr(key.size() + 1);
        return {};
    }
};

// Parses the listing for the dxenum.bin in the working directory, so createDXEnum must have run
// before. The script's error output is merged into the listing and shown if its status is not 0.
// The chunks keep the order of the listing, parents before their children.
std::vector<Chunk> readBack()
{
    std::string listing;
    int status
        = run("python3 " TORVIK_SOURCE_DIR "/tests/torvik/core/probe/dxenum.py dxenum.bin 2>&1", &listing);
    EXPECT_EQ(status, 0) << listing;
    std::vector<Chunk> chunks;
    std::istringstream lines(listing);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        Chunk chunk{};
        std::string tag;
        fields >> chunk.depth >> tag >> chunk.size;
        // The tag is read as text first because stream extraction would take it as decimal. stoul
        // throws on a line that does not carry a hexadecimal number in this place.
        chunk.tag = static_cast<unsigned>(std::stoul(tag, nullptr, 16));
        std::getline(fields, chunk.facts);
        chunks.push_back(chunk);
    }
    return chunks;
}

// Keeps the file order, which the order checks in the tests rely on.
std::vector<unsigned> rootChildren(const std::vector<Chunk>& chunks)
{
    std::vector<unsigned> tags;
    for (const Chunk& chunk : chunks)
        if (chunk.depth == 1)
            tags.push_back(chunk.tag);
    return tags;
}

}  // namespace

class DXEnum : public testing::Test {
protected:
    // Each test starts from the default machine and display, since the tests remove interfaces,
    // replace drivers and change modes.
    void SetUp() override
    {
        pt::restoreSystem();
        pt::resetDisplay();
    }
    void TearDown() override { pt::restoreSystem(); }
};

TEST_F(DXEnum, TreeMatchesWhatTheMachineOffers)
{
    pt::setDisplayResolutions({{640, 480}, {800, 600}});
    createDXEnum();
    std::vector<Chunk> chunks = readBack();
    ASSERT_FALSE(chunks.empty());
    EXPECT_EQ(chunks[0].tag, 0x23FFu);
    // The root's size includes its own header, so it equals the length of the whole file.
    EXPECT_EQ(chunks[0].size, testsupport::readFile("dxenum.bin").size());

    // Display drivers first, then sound devices, then input devices.
    std::vector<unsigned> order = rootChildren(chunks);
    ASSERT_GE(order.size(), 3u);
    EXPECT_EQ(order.front(), 0x2480u);
    // Ranks drivers 0, sound devices 1 and everything else 2, then asks only that ranks never
    // fall. Any number of chunks of one kind may follow each other: ranks 0, 1, 1, 2 pass, while
    // 0, 2, 1 fail.
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end(), [](unsigned a, unsigned b) {
        auto rank = [](unsigned tag) { return tag == 0x2480 ? 0 : tag == 0x2482 ? 1 : 2; };
        return rank(a) < rank(b);
    }));

    // The modes the driver lists, each in a 132-byte chunk, as EnumDisplayModes reports them.
    std::vector<std::string> modes;
    int memoryChunks = 0, inputChunks = 0;
    for (const Chunk& chunk : chunks) {
        if (chunk.tag == 0x2484) {
            EXPECT_EQ(chunk.size, 132u);
            EXPECT_EQ(chunk.fact("descSize"), "124");
            modes.push_back(chunk.fact("width") + "x" + chunk.fact("height") + "x" + chunk.fact("bits"));
        } else if (chunk.tag == 0x2485) {
            EXPECT_EQ(chunk.size, 40u);
            ++memoryChunks;
        } else if (chunk.tag == 0x2483) {
            EXPECT_EQ(chunk.size, 632u);
            EXPECT_EQ(chunk.fact("instanceSize"), "580");
            EXPECT_EQ(chunk.fact("capsSize"), "44");
            ++inputChunks;
        } else if (chunk.tag == 0x2480) {
            EXPECT_EQ(chunk.fact("capsSizes"), "[380,_380]");
        }
    }
    EXPECT_EQ(memoryChunks, 1);
    EXPECT_GE(inputChunks, 2);  // keyboard and mouse

    // Asks DirectDraw for the same modes directly, in the same width x height x bits form, to
    // compare with what the file says.
    std::vector<std::string> offered;
    IDirectDraw* first = nullptr;
    ASSERT_EQ(DirectDrawCreate(nullptr, &first, nullptr), S_OK);
    IDirectDraw4* directDraw = nullptr;
    ASSERT_EQ(first->QueryInterface(IID_IDirectDraw4, reinterpret_cast<void**>(&directDraw)), S_OK);
    // The queried interface holds its own reference, so the first one can go at once.
    first->Release();
    // The lambda captures nothing, because it must convert to a plain callback pointer; the vector
    // travels through the context argument instead. Returning DDENUMRET_OK keeps the enumeration
    // going.
    directDraw->EnumDisplayModes(
        DDEDM_REFRESHRATES, nullptr, &offered, [](LPDDSURFACEDESC2 mode, LPVOID context) {
            static_cast<std::vector<std::string>*>(context)->push_back(std::to_string(mode->dwWidth) + "x"
                + std::to_string(mode->dwHeight) + "x" + std::to_string(mode->ddpfPixelFormat.dwRGBBitCount));
            return DDENUMRET_OK;
        });
    directDraw->Release();
    // Compares content and order. The next check is needed because two empty lists would also be
    // equal.
    EXPECT_EQ(modes, offered);
    EXPECT_FALSE(modes.empty());
}

TEST_F(DXEnum, DriverWithoutDirectDraw4WritesNoChunk)
{
    pt::removeInterface(IID_IDirectDraw4);
    createDXEnum();
    // The modes and the memory chunk are nested in the driver's chunk, so they have to disappear
    // with it.
    for (const Chunk& chunk : readBack()) {
        EXPECT_NE(chunk.tag, 0x2480u);
        EXPECT_NE(chunk.tag, 0x2484u);
        EXPECT_NE(chunk.tag, 0x2485u);
    }
}

TEST_F(DXEnum, NoSoundDeviceMeansDriversThenInput)
{
    pt::audio::setDevice(pt::audio::Format{}, false);
    createDXEnum();
    std::vector<unsigned> order = rootChildren(readBack());
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(std::count(order.begin(), order.end(), 0x2482u), 0);
    EXPECT_EQ(order.front(), 0x2480u);
    EXPECT_EQ(order.back(), 0x2483u);
}

TEST_F(DXEnum, EmptyNamesAreCountedAsZero)
{
    pt::DisplayDriverSettings driver;
    driver.name = "";
    driver.description = "";
    pt::setDisplayDrivers({driver});
    createDXEnum();
    std::vector<uint8_t> file = testsupport::readFile("dxenum.bin");
    // 24 bytes are two 8-byte headers and two 4-byte lengths; the checks below read up to byte 23.
    ASSERT_GT(file.size(), 24u);
    // Root header, driver header, then two zero lengths.
    EXPECT_EQ(file[8] | file[9] << 8, 0x2480);
    for (int i = 16; i < 24; ++i)
        EXPECT_EQ(file[i], 0) << i;
    std::vector<Chunk> chunks = readBack();
    unsigned modeBytes = 0, deviceBytes = 0;
    for (const Chunk& chunk : chunks) {
        if (chunk.tag == 0x2484)
            modeBytes += chunk.size;
        if (chunk.tag == 0x2481)
            deviceBytes += chunk.size;
    }
    // A device chunk has an 8-byte header and two descriptions of 252 bytes, 512 bytes together;
    // its names come on top, hence greater and not equal.
    EXPECT_GT(deviceBytes, 8u + 2 * 252);
    // Header 8, two lengths of 4, two capability blocks of 380 and the memory chunk of 40 make 816
    // bytes, plus the devices and modes. Empty names add nothing, so a single stored terminator
    // would break the sum.
    EXPECT_EQ(chunks[1].size, 8 + 4 + 4 + 760 + 40 + deviceBytes + modeBytes);
}

TEST_F(DXEnum, WarningsForFailedPassesAndOnlyTheLastSnapshotStays)
{
    setDebugLevel(1);
    pt::setDisplayResolutions({{640, 480}, {800, 600}, {1024, 768}});
    createDXEnum();
    size_t full = testsupport::readFile("dxenum.bin").size();
    // One fault for each of the three passes, armed after the full snapshot so that only the
    // second run meets them.
    pt::failNext("DirectDrawEnumerateA", E_FAIL);
    pt::failNext("DirectSoundEnumerateA", E_FAIL);
    pt::failNext("DirectInputCreateA", E_FAIL);
    createDXEnum();
    // With all three passes failed, just the 8-byte root header remains. The second run thus
    // replaces the first snapshot and does not append to it.
    EXPECT_EQ(testsupport::readFile("dxenum.bin").size(), 8u);
    EXPECT_LT(8u, full);
    std::string log = testsupport::readText("torvik.log");
    EXPECT_NE(log.find("0 Warning: Error enumerating DDraw.\n"), std::string::npos);
    EXPECT_NE(log.find("0 Warning: Error enumerating DSound.\n"), std::string::npos);
    EXPECT_NE(log.find("0 Warning: Failed to create DirectInput.\n"), std::string::npos);
}

TEST_F(DXEnum, DriverListsTheSoftware3DDeviceAfterItsMemoryAndBeforeItsModes)
{
    createDXEnum();
    std::vector<Chunk> chunks = readBack();
    std::vector<unsigned> driverChildren;
    for (size_t i = 0; i < chunks.size(); ++i)
        if (chunks[i].depth == 2)
            driverChildren.push_back(chunks[i].tag);
    // Fatal, because the next checks index the first three entries.
    ASSERT_GE(driverChildren.size(), 3u);
    EXPECT_EQ(driverChildren[0], 0x2485u);
    EXPECT_EQ(driverChildren[1], 0x2481u);
    EXPECT_EQ(std::count(driverChildren.begin(), driverChildren.end(), 0x2481u), 1);
    EXPECT_EQ(driverChildren[2], 0x2484u);
    for (const Chunk& chunk : chunks)
        if (chunk.tag == 0x2481) {
            EXPECT_EQ(chunk.fact("name"), "RGB_Emulation");
            EXPECT_EQ(chunk.fact("descSizes"), "[252,_252]");
            // No hardware: its description is empty; the software one says what it offers.
            std::string flags = chunk.fact("descFlags");
            // The pair holds the hardware flags first and the software flags second. The first
            // must be 0, and the next check rejects a pair in which both are.
            EXPECT_EQ(flags.substr(0, 3), "[0,");
            EXPECT_NE(flags, "[0,_0]");
        }
}

TEST_F(DXEnum, HardwareZBufferFormatsAddTheHardwareDevice)
{
    // Starts from a copy of the current primary driver, so that only the 3D settings differ from
    // the default machine.
    pt::DisplayDriverSettings driver = pt::primaryDriver();
    driver.has3D = true;
    driver.halZBufferDepths = {16};
    pt::setPrimaryDriver(driver);
    createDXEnum();
    std::vector<std::string> names;
    for (const Chunk& chunk : readBack())
        if (chunk.tag == 0x2481)
            names.push_back(chunk.fact("name"));
    // The hardware device comes before the software one, and the order is part of the comparison.
    EXPECT_EQ(names, (std::vector<std::string>{"Direct3D_HAL", "RGB_Emulation"}));
}
