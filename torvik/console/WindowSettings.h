// The library-wide window settings read when the console makes its window: the title buffer
// and the icon of the window class.
#pragma once

#include "platform/types.h"

// The title (72 bytes, the last always NUL).
const char* windowTitle();
HICON windowIcon();
