// GetDXVersion on the virtual machine: every path of the probe, with its debugger messages.
#include "torvik/DXProbe.h"

#include "platform/ddraw.h"
#include "platform/testing.h"

#include <gtest/gtest.h>

namespace pt = platform::testing;

namespace {

// The start value 0xBAD is none of the expected answers, so a test can tell a result that was
// never written from a written 0.
struct Probe {
    unsigned long version = 0xBAD;
    unsigned long platform = 0xBAD;
    std::vector<std::string> messages;
};

// Recorded output is cleared just before the call, so the messages belong to this one probe even
// when a test probes twice.
Probe probe()
{
    pt::recordDebugOutput(true);
    pt::clearDebugOutput();
    Probe result;
    GetDXVersion(&result.version, &result.platform);
    result.messages = pt::debugOutput();
    return result;
}

using Messages = std::vector<std::string>;

}  // namespace

class DXVersion : public testing::Test {
protected:
    void SetUp() override { pt::restoreSystem(); }
    void TearDown() override { pt::restoreSystem(); }
};

TEST_F(DXVersion, DefaultMachineIsDirectX6OnNt)
{
    Probe result = probe();
    EXPECT_EQ(result.version, 0x600u);
    EXPECT_EQ(result.platform, 2u);
    EXPECT_TRUE(result.messages.empty());
}

TEST_F(DXVersion, Windows95FamilyIsPlatformOne)
{
    pt::setVersion(4, 10, VER_PLATFORM_WIN32_WINDOWS);
    Probe result = probe();
    EXPECT_EQ(result.version, 0x600u);
    EXPECT_EQ(result.platform, 1u);
}

TEST_F(DXVersion, NoDirectDrawLibraryGivesZeroAndNoMessage)
{
    // Without the library the platform is 0 as well, unlike failures further along the probe,
    // which still report platform 2.
    pt::removeModule("DDRAW.DLL");
    Probe result = probe();
    EXPECT_EQ(result.version, 0u);
    EXPECT_EQ(result.platform, 0u);
    EXPECT_TRUE(result.messages.empty());
}

TEST_F(DXVersion, FailedVersionQueryGivesZeroBoth)
{
    pt::failVersionQuery(true);
    Probe result = probe();
    EXPECT_EQ(result.version, 0u);
    EXPECT_EQ(result.platform, 0u);
}

TEST_F(DXVersion, OldNtLeavesTheVersionUntouched)
{
    pt::setVersion(3, 51, VER_PLATFORM_WIN32_NT);
    Probe result = probe();
    // On this path only the platform is written, as 0. The caller's own start value stays in the
    // version.
    EXPECT_EQ(result.version, 0xBADu);
    EXPECT_EQ(result.platform, 0u);
}

TEST_F(DXVersion, Nt4DecidesByDirectInputAlone)
{
    pt::setVersion(4, 0, VER_PLATFORM_WIN32_NT);
    pt::removeModule("DDRAW.DLL");  // never loaded on this path
    Probe with = probe();
    EXPECT_EQ(with.version, 0x300u);
    EXPECT_EQ(with.platform, 2u);
    EXPECT_TRUE(with.messages.empty());

    // DirectDraw is still removed, so DirectInput is the sole difference between the two probes:
    // 0x300 with it, 0x200 without.
    pt::removeModule("DINPUT.DLL");
    Probe without = probe();
    EXPECT_EQ(without.version, 0x200u);
    EXPECT_EQ(without.platform, 2u);
    EXPECT_EQ(without.messages, Messages{"Couldn't LoadLibrary DInput\r\n"});
}

TEST_F(DXVersion, Nt4WithoutTheDirectInputExport)
{
    pt::setVersion(4, 0, VER_PLATFORM_WIN32_NT);
    // The library loads but lacks the function. The version is 0x200, as with the library missing,
    // and only the message tells the two apart.
    pt::removeExport("DINPUT.DLL", "DirectInputCreateA");
    Probe result = probe();
    EXPECT_EQ(result.version, 0x200u);
    EXPECT_EQ(result.messages, Messages{"Couldn't GetProcAddress DInputCreate\r\n"});
}

// One row of the table below: how to break the machine, and what the probe must then answer.
struct FailureCase {
    // Also becomes the suffix of the test's name, so it must be unique in the table and hold only
    // letters, digits or underscores.
    const char* name;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*arrange)();
    unsigned long version;
    unsigned long platform;
    const char* message;  // null: none
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.name; }

class DXVersionFailure : public testing::TestWithParam<FailureCase> {
protected:
    void SetUp() override { pt::restoreSystem(); }
    void TearDown() override
    {
        pt::restoreSystem();
        // Some rows arm a fault for a later call; one that was not consumed must not reach the
        // next test.
        pt::clearFaults();
    }
};

TEST_P(DXVersionFailure, ReachesItsLevelAndSaysWhy)
{
    const FailureCase& c = GetParam();
    c.arrange();
    Probe result = probe();
    EXPECT_EQ(result.version, c.version);
    EXPECT_EQ(result.platform, c.platform);
    // The whole list is compared, so a second message after the expected one would fail as well.
    if (c.message)
        EXPECT_EQ(result.messages, Messages{c.message});
    else
        EXPECT_TRUE(result.messages.empty());
}

// Missing interfaces and modules stop the version at the level reached: 0x100 without
// IDirectDraw2, 0x200 without DirectInput, 0x300 without the third surface interface, 0x500
// without the fourth. A refused cooperative level or primary surface gives version 0 instead,
// though the platform is already known as 2.
INSTANTIATE_TEST_SUITE_P(Paths, DXVersionFailure,
    testing::Values(FailureCase{"NoCreateExport", [] { pt::removeExport("DDRAW.DLL", "DirectDrawCreate"); },
                        0, 0, "Couldn't LoadLibrary DDraw\r\n"},
        FailureCase{"CreateFails", [] { pt::failNext("DirectDrawCreate", E_FAIL); }, 0, 0,
            "Couldn't create DDraw\r\n"},
        FailureCase{"NoDirectDraw2", [] { pt::removeInterface(IID_IDirectDraw2); }, 0x100, 2,
            "Couldn't QI DDraw2\r\n"},
        FailureCase{"NoDirectInput", [] { pt::removeModule("DINPUT.DLL"); }, 0x200, 2,
            "Couldn't LoadLibrary DInput\r\n"},
        FailureCase{"CooperativeLevelRefused",
            [] { pt::failNext("IDirectDraw4::SetCooperativeLevel", E_FAIL); }, 0, 2,
            "Couldn't Set coop level\r\n"},
        FailureCase{"NoPrimarySurface", [] { pt::failNext("IDirectDraw::CreateSurface", E_FAIL); }, 0, 2,
            "Couldn't CreateSurface\r\n"},
        FailureCase{
            "DirectX3Surface", [] { pt::removeInterface(IID_IDirectDrawSurface3); }, 0x300, 2, nullptr},
        FailureCase{
            "DirectX5Surface", [] { pt::removeInterface(IID_IDirectDrawSurface4); }, 0x500, 2, nullptr}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });
