// The keyboard: out-of-range keys, previous and current states, buffered key events and their
// overflow, a lost keyboard re-acquired, and getKeyChar with Shift and Caps Lock.
#include "InputFixture.h"

#include "console/KeyboardDevice.h"
#include "torvik/Input.h"

namespace input = platform::testing::input;

// Presses keys on the virtual machine and reads them back through a KeyboardDevice in two ways.
// update() moves the current key states to the previous ones and reads new ones, which isKeyDown()
// and wasKeyDown() then answer; getKeyEvent() takes presses and releases one by one from a buffer
// and needs no update(). Both try to acquire a lost keyboard again, which works once the window is
// back in the foreground. The last test covers getKeyChar(), a free function that needs no device
// object.
class KeyboardTest : public InputFixture {
protected:
    void SetUp() override
    {
        InputFixture::SetUp();
        keyboard = std::make_unique<KeyboardDevice>(&makeSystem(0));
        ASSERT_EQ(keyboard->initialize(), 0);
    }
    void TearDown() override
    {
        // The keyboard holds a pointer to the input system, so it is destroyed before the base
        // teardown resets that system.
        keyboard.reset();
        InputFixture::TearDown();
    }

    std::unique_ptr<KeyboardDevice> keyboard;
};

TEST_F(KeyboardTest, NameAndKeysOutsideTheRange)
{
    EXPECT_STREQ(keyboard->getName(), "Keyboard");
    input::pressKey(DIK_A);
    ASSERT_EQ(keyboard->update(), 0);
    // Valid keys are 0 to 255, so 256 is the first one past the end.
    for (int key : {-1, 256, 1000, -256}) {
        EXPECT_EQ(keyboard->isKeyDown(key), 0) << key;
        EXPECT_EQ(keyboard->wasKeyDown(key), 0) << key;
        EXPECT_EQ(keyboard->getKey(key), 0) << key;
    }
    // DirectInput marks a held key with the high bit, 0x80; the answer expected here is a plain 1.
    EXPECT_EQ(keyboard->getKey(DIK_A), 1);
    keyboard->reserved(1, 2, 3);
    EXPECT_EQ(keyboard->isKeyDown(DIK_A), 1);
}

TEST_F(KeyboardTest, UpdateKeepsThePreviousState)
{
    input::pressKey(DIK_LEFT);
    ASSERT_EQ(keyboard->update(), 0);
    EXPECT_EQ(keyboard->isKeyDown(DIK_LEFT), 1);
    EXPECT_EQ(keyboard->wasKeyDown(DIK_LEFT), 0);
    // Nothing changed on the keyboard, but the second update() makes the held key part of the
    // previous state too.
    ASSERT_EQ(keyboard->update(), 0);
    EXPECT_EQ(keyboard->wasKeyDown(DIK_LEFT), 1);
    input::releaseKey(DIK_LEFT);
    ASSERT_EQ(keyboard->update(), 0);
    EXPECT_EQ(keyboard->isKeyDown(DIK_LEFT), 0);
    EXPECT_EQ(keyboard->wasKeyDown(DIK_LEFT), 1);
    // 255 is a key like any other.
    input::pressKey(255);
    ASSERT_EQ(keyboard->update(), 0);
    EXPECT_EQ(keyboard->isKeyDown(255), 1);
}

TEST_F(KeyboardTest, BufferedEventsInOrderAndTheOverflowDropsTheNewest)
{
    int key = -1, pressed = -1;
    EXPECT_EQ(keyboard->getKeyEvent(&key, &pressed), 0);
    // 20 keys pressed and released: 40 events for a buffer of 32.
    for (int k = DIK_Q; k < DIK_Q + 20; ++k) {
        input::pressKey(k);
        input::releaseKey(k);
    }
    // The 32 events kept are the press and release of the first 16 keys: event 31 is the release
    // of DIK_Q + 15. The 8 events of the last four keys are lost.
    for (int i = 0; i < 32; ++i) {
        ASSERT_EQ(keyboard->getKeyEvent(&key, &pressed), 1) << i;
        EXPECT_EQ(key, DIK_Q + i / 2) << i;
        EXPECT_EQ(pressed, i % 2 == 0 ? 1 : 0) << i;
    }
    EXPECT_EQ(keyboard->getKeyEvent(&key, &pressed), 0);
}

TEST_F(KeyboardTest, LostKeyboardIsReacquiredAndReadAgain)
{
    input::pressKey(DIK_W);
    ASSERT_EQ(keyboard->update(), 0);
    input::setForeground(window, false);
    input::setForeground(window, true);
    input::releaseKey(DIK_W);
    input::pressKey(DIK_S);
    EXPECT_EQ(keyboard->update(), 0);
    EXPECT_EQ(keyboard->isKeyDown(DIK_S), 1);
    // W was down in the last state read before the loss, and the recovering update() keeps that as
    // the previous state.
    EXPECT_EQ(keyboard->wasKeyDown(DIK_W), 1);

    // Events pressed after the recovery are buffered again.
    input::setForeground(window, false);
    input::setForeground(window, true);
    int key = 0, pressed = 0;
    EXPECT_EQ(keyboard->getKeyEvent(&key, &pressed), 0);  // re-acquired: the buffer starts empty
    // D is pressed after the call above because a device buffers events only while it is acquired.
    input::pressKey(DIK_D);
    ASSERT_EQ(keyboard->getKeyEvent(&key, &pressed), 1);
    EXPECT_EQ(key, DIK_D);
}

TEST_F(KeyboardTest, StillInactiveTheUpdateFailsAndKeepsBothStates)
{
    input::pressKey(DIK_E);
    ASSERT_EQ(keyboard->update(), 0);
    // The second update() puts E in both states, so a failing update that cleared or shifted
    // either one would show.
    ASSERT_EQ(keyboard->update(), 0);
    input::setForeground(window, false);
    input::releaseKey(DIK_E);
    EXPECT_EQ(keyboard->update(), DIERR_NOTACQUIRED);
    EXPECT_EQ(keyboard->getLastResult(), DIERR_NOTACQUIRED);
    EXPECT_EQ(keyboard->isKeyDown(DIK_E), 1);
    EXPECT_EQ(keyboard->wasKeyDown(DIK_E), 1);
    int key, pressed;
    EXPECT_EQ(keyboard->getKeyEvent(&key, &pressed), 0);

    // Back in the foreground, the next update acquires the keyboard again.
    input::setForeground(window, true);
    EXPECT_EQ(keyboard->update(), 0);
    EXPECT_EQ(keyboard->isKeyDown(DIK_E), 0);
    // The previous state is the one from before the loss, since the failed update() did not
    // replace it.
    EXPECT_EQ(keyboard->wasKeyDown(DIK_E), 1);
}

TEST_F(KeyboardTest, InitialisationStopsAtTheFirstFailingStep)
{
    const char* steps[] = {"IDirectInputA::CreateDevice", "IDirectInputDevice2A::GetCapabilities",
        "IDirectInputDevice2A::SetDataFormat", "IDirectInputDevice2A::SetCooperativeLevel",
        "IDirectInputDevice2A::SetProperty", "IDirectInputDevice2A::Acquire"};
    for (const char* step : steps) {
        platform::testing::failNext(step, DIERR_GENERIC);
        // A new device for each step, on the fixture's input system, so that no earlier failure
        // carries over.
        KeyboardDevice failing(system.get());
        EXPECT_EQ(failing.initialize(), DIERR_GENERIC) << step;
        // Removes a fault that was not used up, which would otherwise hit the next step.
        platform::testing::clearFaults();
    }
}

TEST(KeyChar, TheAKeyWithAndWithoutShift)
{
    platform::testing::useVirtualMachine();
    input::reset();
    EXPECT_EQ(getKeyChar(DIK_A, 0), 'a');
    input::pressKey(DIK_LSHIFT);
    EXPECT_EQ(getKeyChar(DIK_A, 99), 'A');
    EXPECT_EQ(getKeyChar(DIK_2, 0), '@');
    input::releaseKey(DIK_LSHIFT);
    // Caps Lock is a toggle: pressed and released once, it stays on.
    input::pressKey(DIK_CAPITAL);
    input::releaseKey(DIK_CAPITAL);
    EXPECT_EQ(getKeyChar(DIK_A, 0), 'A');
    input::pressKey(DIK_RSHIFT);
    // Shift and Caps Lock cancel each other for letters.
    EXPECT_EQ(getKeyChar(DIK_A, 0), 'a');
    EXPECT_EQ(getKeyChar(DIK_F1, 0), 0);
    EXPECT_EQ(getKeyChar(-1, 0), 0);
    // The low byte of this code is DIK_A, so the 0 shows that the range is checked and the code is
    // not cut down to a byte.
    EXPECT_EQ(getKeyChar(256 + DIK_A, 0), 0);
    // The right Shift is still held and Caps Lock still on at this point; the reset keeps them
    // from later tests.
    input::reset();
}
