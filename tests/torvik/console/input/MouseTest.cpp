// The mouse: motion times the speed truncated toward zero, clamping at the bounds, buttons after
// update and readEvent, the windowed-screen rule and setWindowsPointerPosition.
#include "InputFixture.h"

#include "console/MouseDevice.h"
#include "torvik/Input.h"

namespace input = platform::testing::input;

// The fixture holds one mouse at a time. A test builds it with make on a system set up for a full
// or windowed screen, feeds fake device input through the input namespace, and then lets update or
// readEvent turn that input into a position and buttons.
class MouseTest : public InputFixture {
protected:
    void TearDown() override
    {
        // The mouse was given the address of the system from makeSystem, so it has to go before
        // the base fixture tears down.
        mouse.reset();
        InputFixture::TearDown();
    }

    // Calling make again replaces the earlier mouse, and references returned before then dangle.
    // The client size set here is what setWindowsPointerPosition later checks against: 639 and 479
    // are the last coordinates inside.
    MouseDevice& make(int fullScreen, int flags = 0)
    {
        mouse = std::make_unique<MouseDevice>(&makeSystem(fullScreen), flags);
        EXPECT_EQ(mouse->initialize(), 0);
        mouse->setClientSize(640, 480);
        return *mouse;
    }

    std::unique_ptr<MouseDevice> mouse;
};

TEST_F(MouseTest, StartsAtOneHundredWithNothingHeld)
{
    MouseDevice& m = make(1);
    EXPECT_STREQ(m.getName(), "Mouse");
    EXPECT_EQ(m.getX(), 100);
    EXPECT_EQ(m.getY(), 100);
    EXPECT_EQ(m.getPreviousX(), 100);
    EXPECT_EQ(m.getPreviousY(), 100);
    EXPECT_EQ(m.isLeftDown(), 0);
    EXPECT_TRUE(input::mouseCaptured());  // full screen: exclusive
}

TEST_F(MouseTest, SpeedOneAndAHalfTruncatesBothWays)
{
    MouseDevice& m = make(1);
    m.setSpeed(1.5f);
    // The steps build on each other. 3 * 1.5 = 4.5 moves by 4, from 100 to 104, and -3 * 1.5 =
    // -4.5 moves by -4, back to 100. Rounding down would give -5 and end at 99.
    struct Step {
        int dx, dy, x, y;
    } steps[] = {{3, -3, 104, 96}, {-3, 3, 100, 100}, {1, -1, 101, 99}, {-1, 1, 100, 100}, {7, 0, 110, 100}};
    for (const Step& s : steps) {
        // Read before update, because update makes the current position the previous one.
        int before = m.getX();
        input::moveMouse(s.dx, s.dy);
        ASSERT_EQ(m.update(0, 0, 1000, 1000), 0);
        EXPECT_EQ(m.getX(), s.x) << s.dx;
        EXPECT_EQ(m.getY(), s.y) << s.dy;
        EXPECT_EQ(m.getPreviousX(), before);
    }
}

TEST_F(MouseTest, PositionIsClampedToTheMaximumThenTheMinimum)
{
    MouseDevice& m = make(1);
    // 100 - 500 = -400 is raised to the minimum 0.
    input::moveMouse(-500, 0);
    ASSERT_EQ(m.update(0, 0, 639, 479), 0);
    EXPECT_EQ(m.getX(), 0);
    input::moveMouse(-10, 0);
    ASSERT_EQ(m.update(0, 0, 639, 479), 0);
    EXPECT_EQ(m.getX(), 0);  // at (0, 0) moved by -10 it stays
    input::moveMouse(5000, 5000);
    ASSERT_EQ(m.update(0, 0, 639, 479), 0);
    EXPECT_EQ(m.getX(), 639);
    EXPECT_EQ(m.getY(), 479);
    // Crossed bounds: the minimum has the last word.
    ASSERT_EQ(m.update(50, 60, 10, 20), 0);
    // From (639, 479) the maximum first cuts the position to (10, 20), then the minimum raises it
    // to (50, 60).
    EXPECT_EQ(m.getX(), 50);
    EXPECT_EQ(m.getY(), 60);
    // No speed can overflow the position.
    m.setSpeed(1e30f);
    // The product 2 * 1e30 does not fit an int, so the expected result depends on clamping before
    // the conversion. Its sign still decides which bound is reached.
    input::moveMouse(2, -2);
    ASSERT_EQ(m.update(-100, -100, 2000, 2000), 0);
    EXPECT_EQ(m.getX(), 2000);
    EXPECT_EQ(m.getY(), -100);
}

TEST_F(MouseTest, ButtonsAfterUpdateAndAfterReadEvent)
{
    MouseDevice& m = make(1);
    input::setMouseButton(0, true);
    input::setMouseButton(3, true);
    ASSERT_EQ(m.update(0, 0, 639, 479), 0);
    EXPECT_EQ(m.isLeftDown(), 128);
    EXPECT_EQ(m.isButtonDown(3), 128);
    EXPECT_EQ(m.wasLeftDown(), 0);
    // Indices outside the four buttons 0 to 3 answer 0 for the current and the earlier state
    // alike.
    for (int i : {-1, 4, 100}) {
        EXPECT_EQ(m.isButtonDown(i), 0);
        EXPECT_EQ(m.wasButtonDown(i), 0);
    }
    input::setMouseButton(0, false);
    ASSERT_EQ(m.update(0, 0, 639, 479), 0);
    EXPECT_EQ(m.isLeftDown(), 0);
    // The was-methods report the state of the update before the last one. Button 3 was never
    // released, so it counts as held in both.
    EXPECT_EQ(m.wasLeftDown(), 128);
    EXPECT_EQ(m.wasButtonDown(3), 128);
}

TEST_F(MouseTest, ReadEventAppliesOneEventAndTellsItsKind)
{
    MouseDevice& m = make(1);
    m.setSpeed(1.5f);
    // The events buffered since acquiring, in order.
    input::moveMouse(3, 0);
    input::moveMouse(0, -3);
    input::turnWheel(1);
    input::setMouseButton(1, true);
    input::setMouseButton(2, true);
    input::setMouseButton(3, true);
    input::setMouseButton(0, true);
    input::setMouseButton(0, false);
    // Motion gives 1 and button n gives n + 2, for a release as well as for a press: button 0
    // yields 2 twice. The wheel gives 0, the same result as the last call, which finds no event
    // left.
    const int kinds[] = {1, 1, 0, 3, 4, 5, 2, 2, 0};
    for (int kind : kinds)
        EXPECT_EQ(m.readEvent(0, 0, 639, 479), kind);
    EXPECT_EQ(m.getX(), 104);
    EXPECT_EQ(m.getY(), 96);
    // readEvent leaves 1 for a held button where update leaves 128, so callers can rely on nonzero
    // but not on one value.
    EXPECT_EQ(m.isRightDown(), 1);
    EXPECT_EQ(m.isButtonDown(3), 1);
    EXPECT_EQ(m.isLeftDown(), 0);
    input::moveMouse(-1000, 0);
    EXPECT_EQ(m.readEvent(0, 0, 639, 479), 1);
    EXPECT_EQ(m.getX(), 0);
}

TEST_F(MouseTest, WindowedScreenLeavesThePositionToTheSystemPointer)
{
    MouseDevice& m = make(0);
    EXPECT_FALSE(input::mouseCaptured());  // non-exclusive
    input::moveMouse(30, 30);
    input::setMouseButton(1, true);
    ASSERT_EQ(m.update(0, 0, 639, 479), 0);
    EXPECT_EQ(m.getX(), 100);
    EXPECT_EQ(m.getY(), 100);
    // The windowed rule concerns the position alone; buttons still come from the device.
    EXPECT_EQ(m.isRightDown(), 128);
    input::moveMouse(5, 0);
    EXPECT_EQ(m.readEvent(0, 0, 639, 479), 1);  // read, not applied
    EXPECT_EQ(m.getX(), 100);
}

TEST_F(MouseTest, SystemPointerPositionOnAWindowedScreen)
{
    EXPECT_EQ(setWindowsPointerPosition(10, 10), 0);  // no console mouse
    MouseDevice& m = make(0);
    setConsoleMouse(&m);
    // The order matters: each refused point is followed by an accepted one, which shows that the
    // pointer comes back from (-100, -100). That position is stored when the point lies outside
    // the 640 x 480 client area, and the result is then 1.
    struct Case {
        int x, y, result, atX, atY;
    } cases[] = {
        {0, 0, 0, 0, 0},
        {639, 479, 0, 639, 479},
        {640, 0, 1, -100, -100},
        {5, 5, 0, 5, 5},
        {-1, 5, 1, -100, -100},
        {5, 480, 1, -100, -100},
        {320, 240, 0, 320, 240},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(setWindowsPointerPosition(c.x, c.y), c.result) << c.x << "," << c.y;
        EXPECT_EQ(m.getX(), c.atX);
        EXPECT_EQ(m.getY(), c.atY);
    }
    mouse.reset();
    EXPECT_EQ(consoleMouse(), nullptr);  // a destroyed mouse is no longer fed
}

TEST_F(MouseTest, FullScreenOrAlwaysDirectInputIgnoresTheSystemPointer)
{
    // Either a full screen or flag 8 on a windowed screen hands the position to the device. The
    // system pointer is then ignored before any range check, so even x = 5000 answers 0 instead of
    // 1.
    for (auto [fullScreen, flags] : {std::pair{1, 0}, std::pair{0, 8}}) {
        MouseDevice& m = make(fullScreen, flags);
        setConsoleMouse(&m);
        EXPECT_EQ(setWindowsPointerPosition(5, 5), 0);
        EXPECT_EQ(setWindowsPointerPosition(5000, 5), 0);
        EXPECT_EQ(m.getX(), 100);
        input::moveMouse(4, 0);
        ASSERT_EQ(m.update(0, 0, 639, 479), 0);
        EXPECT_EQ(m.getX(), 104);  // the device moves it
        // Without this the next make would build its mouse while this one still exists, since the
        // assignment destroys the old object after the new one is constructed.
        mouse.reset();
    }
}

TEST_F(MouseTest, LostMouseIsReacquiredAndRetriedOnce)
{
    MouseDevice& m = make(1);
    // Losing the foreground takes the exclusive mouse away. The next update reports the error and
    // leaves the position alone.
    input::setForeground(window, false);
    EXPECT_FALSE(input::mouseCaptured());
    EXPECT_EQ(m.update(0, 0, 639, 479), DIERR_NOTACQUIRED);
    EXPECT_EQ(m.getX(), 100);
    input::moveMouse(10, 0);  // while unacquired: never seen
    input::setForeground(window, true);
    // The earlier read found the device taken away; this one acquires it again.
    EXPECT_EQ(m.update(0, 0, 639, 479), 0);
    EXPECT_EQ(m.getX(), 100);
    EXPECT_TRUE(input::mouseCaptured());
    input::moveMouse(10, 0);
    EXPECT_EQ(m.update(0, 0, 639, 479), 0);
    EXPECT_EQ(m.getX(), 110);
}
