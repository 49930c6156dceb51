// The keyboard functions of the host: the keyboard state by virtual key, the keyboard layout,
// and turning a key into the character it types. Backed by the keys the DirectInput stand-in
// follows, and by the backend's keyboard layout where it has one (a US layout otherwise).
#pragma once

#include "platform/types.h"

// Virtual keys the state and translation care about.
constexpr int VK_BACK = 0x08;
constexpr int VK_TAB = 0x09;
constexpr int VK_RETURN = 0x0D;
constexpr int VK_SHIFT = 0x10;
constexpr int VK_CONTROL = 0x11;
constexpr int VK_MENU = 0x12;
constexpr int VK_CAPITAL = 0x14;
constexpr int VK_ESCAPE = 0x1B;
constexpr int VK_SPACE = 0x20;
constexpr int VK_LEFT = 0x25;
constexpr int VK_UP = 0x26;
constexpr int VK_RIGHT = 0x27;
constexpr int VK_DOWN = 0x28;
constexpr int VK_NUMPAD0 = 0x60;
constexpr int VK_NUMPAD9 = 0x69;
constexpr int VK_MULTIPLY = 0x6A;
constexpr int VK_ADD = 0x6B;
constexpr int VK_SUBTRACT = 0x6D;
constexpr int VK_DECIMAL = 0x6E;
constexpr int VK_DIVIDE = 0x6F;
constexpr int VK_NUMLOCK = 0x90;
constexpr int VK_SCROLL = 0x91;
constexpr int VK_LSHIFT = 0xA0;
constexpr int VK_RSHIFT = 0xA1;
constexpr int VK_LCONTROL = 0xA2;
constexpr int VK_RCONTROL = 0xA3;
constexpr int VK_LMENU = 0xA4;
constexpr int VK_RMENU = 0xA5;

// MapVirtualKeyExA translations.
constexpr UINT MAPVK_VK_TO_VSC = 0;
constexpr UINT MAPVK_VSC_TO_VK = 1;
constexpr UINT MAPVK_VK_TO_CHAR = 2;
constexpr UINT MAPVK_VSC_TO_VK_EX = 3;

// The layout of the thread (0: the calling thread); the same handle for every thread here.
PLATFORM_API HKL GetKeyboardLayout(DWORD threadId);
// 256 bytes by virtual key: bit 7 held, bit 0 toggled on (Caps Lock). Left and right Shift,
// Control and Alt also set their common key.
PLATFORM_API BOOL GetKeyboardState(BYTE* state);
// Translates between virtual keys, scan codes (DirectInput key codes) and unshifted
// characters; 0 when there is no translation.
PLATFORM_API UINT MapVirtualKeyExA(UINT code, UINT mapType, HKL layout);
// The character(s) the key types with the modifiers of `state` (Shift, Caps Lock for letters,
// Control for control characters): the count written to `out` (0 or 1). A scan code with bit 15
// set is a release and types nothing.
PLATFORM_API int ToAsciiEx(
    UINT virtualKey, UINT scanCode, const BYTE* state, WORD* out, UINT flags, HKL layout);
