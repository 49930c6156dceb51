// The joysticks: their kinds from the device subtype, axis, button and hat indexes, counts from
// the capabilities, a lost joystick re-acquired, and one that will not open.
#include "InputFixture.h"

#include "console/JoystickDevice.h"

namespace input = platform::testing::input;

// Attaches virtual joysticks, opens a JoystickDevice for each one the input system finds, and
// compares its answers with the axes, buttons and hats set on the machine. start() does this for a
// list of settings and fills three vectors that share an index: the machine's id, the device and
// the result of initialize(). Input set through an id reaches a device's getters with its next
// update(). The lists line up because the system finds the joysticks in the order they were
// attached.
class JoystickTest : public InputFixture {
protected:
    void TearDown() override
    {
        // The devices were given a plain pointer to the input system, which the base teardown
        // destroys, so they have to go first.
        joysticks.clear();
        InputFixture::TearDown();
    }

    // Attaches the joysticks, starts the input system and opens every one listed.
    void start(const std::vector<input::JoystickSettings>& sticks)
    {
        for (const input::JoystickSettings& wanted : sticks)
            ids.push_back(input::attachJoystick(wanted));
        // Made after the joysticks are attached, so that its count includes them.
        makeSystem(1);
        for (int i = 0; i < system->getJoystickCount(); ++i) {
            joysticks.push_back(std::make_unique<JoystickDevice>(system.get()));
            // The result is stored and not asserted, since one test expects a joystick to fail.
            results.push_back(joysticks.back()->initialize(system->getJoystickGuid(i)));
        }
    }

    std::vector<int> ids;
    std::vector<std::unique_ptr<JoystickDevice>> joysticks;
    std::vector<HRESULT> results;
};

TEST_F(JoystickTest, KindsFollowTheSubtype)
{
    // Subtype 1 (unknown) and anything past 7 say nothing; 2 to 7 are the kinds 1 to 6.
    const DWORD subtypes[] = {1, 2, 3, 4, 5, 6, 7, 8, 0};
    // Subtypes 2 to 7 give the subtype less one, for example 4 gives 3; 1, 8 and 0 give 0.
    const int kinds[] = {0, 1, 2, 3, 4, 5, 6, 0, 0};
    std::vector<input::JoystickSettings> sticks;
    for (DWORD subtype : subtypes) {
        input::JoystickSettings wanted;
        wanted.subtype = subtype;
        sticks.push_back(wanted);
    }
    start(sticks);
    // Asserted before the loop, which indexes the results and both tables by joystick.
    ASSERT_EQ(joysticks.size(), std::size(kinds));
    for (size_t i = 0; i < joysticks.size(); ++i) {
        ASSERT_EQ(results[i], 0);
        EXPECT_EQ(joysticks[i]->getType(), kinds[i]) << "subtype " << subtypes[i];
    }
}

TEST_F(JoystickTest, AxesButtonsAndHatsByIndex)
{
    input::JoystickSettings wanted;
    wanted.name = "Flight Stick";
    wanted.subtype = DIDEVTYPEJOYSTICK_FLIGHTSTICK;
    wanted.axes = 8;
    wanted.buttons = 128;
    wanted.hats = 2;
    start({wanted});
    ASSERT_EQ(results[0], 0);
    JoystickDevice& j = *joysticks[0];
    EXPECT_STREQ(j.getName(), "Flight Stick");
    EXPECT_EQ(j.getAxisCount(), 8);
    EXPECT_EQ(j.getButtonCount(), 128);
    EXPECT_EQ(j.getHatCount(), 2);

    // Axes 0 x, 1 y, 2 z, 3 rx, 4 ry, 5 rz, 6 slider 0, 7 slider 1 on the machine.
    for (int axis = 0; axis < 8; ++axis)
        input::setJoystickAxis(ids[0], axis, 1000 * (axis + 1));
    input::setJoystickButton(ids[0], 0, true);
    input::setJoystickButton(ids[0], 127, true);
    input::setJoystickHat(ids[0], 0, 27000);
    ASSERT_EQ(j.update(), 0);
    EXPECT_EQ(j.getX(), 1000);
    EXPECT_EQ(j.getY(), 2000);
    EXPECT_EQ(j.getZ(), 3000);
    // The machine's axis n holds 1000 * (n + 1). Indexes 3 and 4 answer 7000 and 8000, which are
    // the two sliders, not the rotations 4000 and 5000. From index 5 on the answer is 0, although
    // getAxisCount() says 8.
    const int axisValues[][2]
        = {{0, 1000}, {1, 2000}, {2, 3000}, {3, 7000}, {4, 8000}, {5, 0}, {-1, 0}, {99, 0}};
    for (auto [index, value] : axisValues)
        EXPECT_EQ(j.getAxis(index), value) << index;
    const int buttons[][2] = {{0, 1}, {1, 0}, {127, 1}, {128, 0}, {-1, 0}};
    for (auto [index, down] : buttons)
        EXPECT_EQ(j.isButtonDown(index), down) << index;
    const int hats[][2] = {{0, -1}, {1, -1}, {2, -9999}, {-1, -9999}, {4, -9999}};
    for (auto [index, value] : hats)
        EXPECT_EQ(j.getHat(index), value) << index;

    input::setJoystickButton(ids[0], 0, false);
    // The release shows after another update(), since the getters answer from the state last read.
    ASSERT_EQ(j.update(), 0);
    EXPECT_EQ(j.isButtonDown(0), 0);
}

TEST_F(JoystickTest, LostJoystickIsReacquired)
{
    start({input::JoystickSettings{}});
    ASSERT_EQ(results[0], 0);
    input::setForeground(window, false);
    EXPECT_NE(joysticks[0]->update(), 0);
    input::setForeground(window, true);
    input::setJoystickAxis(ids[0], 1, 12345);
    // A single call both acquires the joystick again and reads the axis moved beforehand.
    EXPECT_EQ(joysticks[0]->update(), 0);
    EXPECT_EQ(joysticks[0]->getY(), 12345);
}

TEST_F(JoystickTest, OneThatWillNotOpenIsCountedButFails)
{
    input::JoystickSettings broken;
    broken.opens = false;
    start({broken, input::JoystickSettings{}});
    EXPECT_EQ(system->getJoystickCount(), 2);
    EXPECT_EQ(results[0], DIERR_GENERIC);
    EXPECT_EQ(results[1], 0);
    // A device that failed to open stays usable as an object: update() answers an error and the
    // axes read 0.
    EXPECT_EQ(joysticks[0]->update(), DIERR_NOTINITIALIZED);
    EXPECT_EQ(joysticks[0]->getX(), 0);
}
