// getKeyChar: the character a key types now, through the system keyboard state and layout.
#include "platform/keyboard.h"
#include "torvik/Input.h"

namespace {
// Process-wide, as the system's own translation state is.
HKL layout = nullptr;
bool haveLayout = false;
BYTE keyState[256];
}  // namespace

char getKeyChar(int key, int)
{
    if (!haveLayout) {
        layout = GetKeyboardLayout(0);
        haveLayout = true;
    }
    if (!GetKeyboardState(keyState))
        return 0;
    UINT virtualKey = MapVirtualKeyExA(UINT(key), MAPVK_VSC_TO_VK, layout);
    WORD characters[2] = {};
    if (ToAsciiEx(virtualKey, UINT(key), keyState, characters, 0, layout) == 0)
        return 0;
    return char(characters[0]);
}
