// Text for the platform's wide-character records (file names for the music loader).
#pragma once

#include "platform/dmusic.h"

#include <cstddef>

// The longest path, with its terminator, that the platform's records hold.
constexpr size_t maxWidePath = 260;

// `text` (UTF-8) as UTF-16 with a terminator in `out`; false, with `out` empty, when it does not
// fit in `capacity` units or is not valid UTF-8.
bool toWide(const char* text, WCHAR* out, size_t capacity);
