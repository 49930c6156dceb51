// The host's keyboard functions on the virtual machine (US layout): the keyboard state by
// virtual key, scan code and virtual key translation, and the characters keys type.
#include "platform/dinput.h"
#include "platform/keyboard.h"
#include "platform/testing.h"

#include <gtest/gtest.h>

namespace input = platform::testing::input;

class KeyboardState : public ::testing::Test {
protected:
    // Held keys and the Caps Lock toggle live in the virtual machine, not in the fixture, so they
    // are cleared both before and after each test.
    void SetUp() override
    {
        platform::testing::useVirtualMachine();
        input::reset();
    }
    void TearDown() override { input::reset(); }

    // The character of a key code with the state as it stands.
    static int typed(int scanCode)
    {
        BYTE state[256];
        EXPECT_TRUE(GetKeyboardState(state));
        HKL layout = GetKeyboardLayout(0);
        // ToAsciiEx wants a virtual key as well as the scan code, so the code is translated first
        // with the same layout.
        UINT virtualKey = MapVirtualKeyExA(UINT(scanCode), MAPVK_VSC_TO_VK, layout);
        WORD out[2] = {};
        // A result of zero means the key types no character, and then `out` is not read.
        return ToAsciiEx(virtualKey, UINT(scanCode), state, out, 0, layout) ? out[0] : 0;
    }
};

TEST_F(KeyboardState, HeldKeysAndCapsLockByVirtualKey)
{
    BYTE state[256];
    EXPECT_FALSE(GetKeyboardState(nullptr));
    input::pressKey(DIK_RSHIFT);
    input::pressKey(DIK_RCONTROL);
    input::pressKey(DIK_A);
    ASSERT_TRUE(GetKeyboardState(state));
    // A held Shift or Control shows twice: under its general key and under the key for its side.
    EXPECT_EQ(state[VK_SHIFT], 0x80);
    EXPECT_EQ(state[VK_RSHIFT], 0x80);
    EXPECT_EQ(state[VK_LSHIFT], 0);
    EXPECT_EQ(state[VK_CONTROL], 0x80);
    EXPECT_EQ(state[VK_RCONTROL], 0x80);
    EXPECT_EQ(state['A'], 0x80);
    EXPECT_EQ(state[VK_CAPITAL], 0);

    // Caps Lock toggles on each press, not on the release.
    input::pressKey(DIK_CAPITAL);
    input::releaseKey(DIK_CAPITAL);
    ASSERT_TRUE(GetKeyboardState(state));
    // The low bit is the toggle and the high bit means held. After the second press the toggle is
    // off again but the key is still down, hence 0x80.
    EXPECT_EQ(state[VK_CAPITAL], 0x01);
    input::pressKey(DIK_CAPITAL);
    ASSERT_TRUE(GetKeyboardState(state));
    EXPECT_EQ(state[VK_CAPITAL], 0x80);
}

TEST_F(KeyboardState, ScanCodesAndVirtualKeysTranslate)
{
    // MAPVK_VSC_TO_VK merges left and right into VK_SHIFT, while the _EX form keeps the side.
    // Going back to a scan code drops the extended bit: DIK_UP is 0xC8 and comes back as 0x48.
    // Codes without a key and an unknown translation type give 0.
    struct Case {
        UINT code, type, expected;
    } cases[] = {
        {DIK_A, MAPVK_VSC_TO_VK, 'A'},
        {DIK_1, MAPVK_VSC_TO_VK, '1'},
        {DIK_UP, MAPVK_VSC_TO_VK, VK_UP},
        {DIK_LSHIFT, MAPVK_VSC_TO_VK, VK_SHIFT},
        {DIK_RSHIFT, MAPVK_VSC_TO_VK_EX, VK_RSHIFT},
        {DIK_RMENU, MAPVK_VSC_TO_VK_EX, VK_RMENU},
        {'A', MAPVK_VK_TO_VSC, DIK_A},
        {VK_UP, MAPVK_VK_TO_VSC, DIK_UP & 0x7F},
        {'A', MAPVK_VK_TO_CHAR, 'A'},
        {0xBC, MAPVK_VK_TO_CHAR, ','},
        {0x00, MAPVK_VSC_TO_VK, 0},
        {300, MAPVK_VSC_TO_VK, 0},
        {DIK_A, 7, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MapVirtualKeyExA(c.code, c.type, GetKeyboardLayout(0)), c.expected)
            << c.code << " " << c.type;
}

TEST_F(KeyboardState, KeysTypeWithShiftCapsLockAndControl)
{
    EXPECT_EQ(typed(DIK_A), 'a');
    EXPECT_EQ(typed(DIK_1), '1');
    EXPECT_EQ(typed(DIK_SLASH), '/');
    EXPECT_EQ(typed(DIK_SPACE), ' ');
    EXPECT_EQ(typed(DIK_RETURN), '\r');
    EXPECT_EQ(typed(DIK_UP), 0);
    input::pressKey(DIK_LSHIFT);
    EXPECT_EQ(typed(DIK_A), 'A');
    EXPECT_EQ(typed(DIK_1), '!');
    EXPECT_EQ(typed(DIK_SLASH), '?');
    input::pressKey(DIK_CAPITAL);
    input::releaseKey(DIK_CAPITAL);
    EXPECT_EQ(typed(DIK_A), 'a');  // Shift undoes Caps Lock for letters
    EXPECT_EQ(typed(DIK_1), '!');  // and Caps Lock leaves other keys alone
    input::releaseKey(DIK_LSHIFT);
    EXPECT_EQ(typed(DIK_A), 'A');
    EXPECT_EQ(typed(DIK_1), '1');
    input::pressKey(DIK_LCONTROL);
    // Control with a letter types the letter's place in the alphabet, so C gives 3 even with Caps
    // Lock still on.
    EXPECT_EQ(typed(DIK_C), 3);

    BYTE state[256] = {};
    WORD out[2];
    // The high bit of the scan code marks a release, which types nothing.
    EXPECT_EQ(ToAsciiEx('A', DIK_A | 0x8000, state, out, 0, GetKeyboardLayout(0)), 0);
}
