// setWindowTitle, setWindowIcon and getVersion: the settings of the next console window.
#include "console/WindowSettings.h"

#include "torvik/Console.h"

#include <cstring>

namespace {
char title[72] = {};
HICON icon = nullptr;
}  // namespace

void setWindowTitle(const char* text)
{
    // Copies like strncpy: a shorter title is padded with NULs, a longer one cut to 71 characters.
    std::memset(title, 0, sizeof title);
    if (text)
        std::strncpy(title, text, sizeof title - 1);
}

void setWindowIcon(void* handle) { icon = static_cast<HICON>(handle); }

float getVersion() { return 0.27f; }

const char* windowTitle() { return title; }

HICON windowIcon() { return icon; }
