// The host's keyboard functions (platform/keyboard.h). The held keys are those the DirectInput
// stand-in follows; scan codes and virtual keys translate through the sdl backend's one key table;
// characters come from the backend's layout, a US layout standing in where it has none and for
// the shifted characters of non-letter keys.
#include "platform/keyboard.h"

#include "backend/Input.h"
#include "backend/sdl/SdlBackend.h"

#include <cstring>

namespace {

// Answers keyboard queries from the keys held now and from translations between scan codes,
// virtual keys and characters. GetKeyboardState fills the 256-byte array whose Shift, Control, Alt
// and Caps Lock entries ToAsciiEx later reads. The layout handle is fixed, and the functions that
// accept one ignore it.
const HKL usLayout = reinterpret_cast<HKL>(uintptr_t{0x04090409});

struct Printable {
    int virtualKey;
    char normal;
    char shifted;
};

// The US layout of the keys that are not letters or digits.
constexpr Printable usKeys[] = {
    {0x20, ' ', ' '},
    {0xBA, ';', ':'},
    {0xBB, '=', '+'},
    {0xBC, ',', '<'},
    {0xBD, '-', '_'},
    {0xBE, '.', '>'},
    {0xBF, '/', '?'},
    {0xC0, '`', '~'},
    {0xDB, '[', '{'},
    {0xDC, '\\', '|'},
    {0xDD, ']', '}'},
    {0xDE, '\'', '"'},
    {0xE2, '\\', '|'},
    {VK_MULTIPLY, '*', '*'},
    {VK_ADD, '+', '+'},
    {VK_SUBTRACT, '-', '-'},
    {VK_DECIMAL, '.', '.'},
    {VK_DIVIDE, '/', '/'},
};
// Indexed by the digit's value: '2' gives '@'.
constexpr char digitsShifted[] = ")!@#$%^&*(";

int virtualKeyOf(int scanCode) { return platform::sdl::virtualKeyOfScanCode(scanCode); }

// Searches the table backwards, so the lowest scan code wins where several give the same virtual
// key; 0 means none.
int scanCodeOf(int virtualKey)
{
    for (int scanCode = 1; scanCode < 256; ++scanCode)
        if (virtualKeyOf(scanCode) == virtualKey)
            return scanCode;
    return 0;
}

// Left and right keys of the shared Shift, Control and Alt virtual keys.
int sidedKey(int scanCode, int virtualKey)
{
    switch (virtualKey) {
    case VK_SHIFT:
        // Right Shift has a scan code of its own, while right Control and Alt differ from the left
        // ones by bit 0x80.
        return scanCode == 0x36 ? VK_RSHIFT : VK_LSHIFT;
    case VK_CONTROL:
        return scanCode & 0x80 ? VK_RCONTROL : VK_LCONTROL;
    case VK_MENU:
        return scanCode & 0x80 ? VK_RMENU : VK_LMENU;
    default:
        return virtualKey;
    }
}

// The unshifted US character of a virtual key, or 0.
char usCharacter(int virtualKey)
{
    // Virtual keys of digits and letters equal their ASCII codes in upper case, so letters are
    // lowered here: 'A' gives 'a'.
    if ((virtualKey >= '0' && virtualKey <= '9') || (virtualKey >= 'A' && virtualKey <= 'Z'))
        return char(virtualKey >= 'A' ? virtualKey - 'A' + 'a' : virtualKey);
    if (virtualKey >= VK_NUMPAD0 && virtualKey <= VK_NUMPAD9)
        return char('0' + virtualKey - VK_NUMPAD0);
    for (const Printable& key : usKeys)
        if (key.virtualKey == virtualKey)
            return key.normal;
    return 0;
}

char shiftedCharacter(char normal)
{
    if (normal >= '0' && normal <= '9')
        return digitsShifted[normal - '0'];
    for (const Printable& key : usKeys)
        if (key.normal == normal)
            return key.shifted;
    // Characters without a shifted form, letters among them, come back unchanged.
    return normal;
}

}  // namespace

HKL GetKeyboardLayout(DWORD) { return usLayout; }

BOOL GetKeyboardState(BYTE* state)
{
    if (!state)
        return FALSE;
    // The caller's buffer must hold 256 bytes, one for each virtual key.
    std::memset(state, 0, 256);
    for (int scanCode = 1; scanCode < 256; ++scanCode) {
        if (!platform::input::keyHeld(scanCode))
            continue;
        int virtualKey = virtualKeyOf(scanCode);
        if (!virtualKey)
            continue;
        state[virtualKey] |= 0x80;
        // A held left Shift marks both VK_SHIFT and VK_LSHIFT. For keys without sides this sets
        // the same entry again, which changes nothing.
        state[sidedKey(scanCode, virtualKey)] |= 0x80;
    }
    // Bit 0x01 is the toggle state, separate from the held bit 0x80.
    if (platform::input::capsLockOn())
        state[VK_CAPITAL] |= 0x01;
    return TRUE;
}

UINT MapVirtualKeyExA(UINT code, UINT mapType, HKL)
{
    switch (mapType) {
    case MAPVK_VK_TO_VSC:
        // Drops bit 0x80, so a scan code of 0x9D is answered as 0x1D.
        return UINT(scanCodeOf(int(code)) & 0x7F);
    case MAPVK_VSC_TO_VK:
        return code < 256 ? UINT(virtualKeyOf(int(code))) : 0;
    case MAPVK_VSC_TO_VK_EX:
        return code < 256 ? UINT(sidedKey(int(code), virtualKeyOf(int(code)))) : 0;
    case MAPVK_VK_TO_CHAR: {
        char c = usCharacter(int(code));
        return c >= 'a' && c <= 'z' ? UINT(c - 'a' + 'A') : UINT(static_cast<unsigned char>(c));
    }
    default:
        return 0;
    }
}

int ToAsciiEx(UINT virtualKey, UINT scanCode, const BYTE* state, WORD* out, UINT, HKL)
{
    // Bit 0x8000 of the scan code marks a key being released, which yields no character.
    if (!state || !out || (scanCode & 0x8000) || virtualKey == 0 || virtualKey > 0xFE)
        return 0;
    bool shift = state[VK_SHIFT] & 0x80;
    bool control = state[VK_CONTROL] & 0x80;
    bool alt = state[VK_MENU] & 0x80;
    bool capsLock = state[VK_CAPITAL] & 0x01;
    int character = 0;
    switch (virtualKey) {
    // The codes of these four keys are also their ASCII control characters, whatever modifiers are
    // held.
    case VK_BACK:
    case VK_TAB:
    case VK_RETURN:
    case VK_ESCAPE:
        character = int(virtualKey);
        break;
    default: {
        int scan = int(scanCode & 0xFF);
        // Scan code 0 skips the layout and leaves the US table to answer.
        int layout = scan ? platform::input::inputBackend().layoutCharacter(scan) : 0;
        char normal = layout ? char(layout) : usCharacter(int(virtualKey));
        if (!normal)
            return 0;
        // Caps Lock affects only a to z, and Shift reverses it: both together give lower case.
        bool letter = normal >= 'a' && normal <= 'z';
        // Control turns letters into codes 1 to 26, so 'c' gives 3, and other characters into
        // none. Control with Alt is treated as ordinary typing.
        if (control && !alt)
            character = letter ? normal - 'a' + 1 : 0;
        else if (letter)
            character = shift != capsLock ? normal - 'a' + 'A' : normal;
        else
            character = shift ? shiftedCharacter(normal) : normal;
        break;
    }
    }
    if (!character)
        return 0;
    out[0] = WORD(character);
    return 1;
}
