// Mode filtering and the mode texts.
#include "DisplayModes.h"

#include <cstdio>

namespace quaverosetup {

// Filters the enumerated modes and formats their texts; enumerate() packs the suitable resolutions
// together, so a list position indexes widths and heights but not modes.
bool isSuitableMode(const DisplayMode& mode)
{
    return mode.bitsPerPixel == 16 && mode.width >= 800 && mode.height >= 600;
}

std::string modeListText(const DisplayMode& mode)
{
    char text[64];
    std::snprintf(text, sizeof text, "%d x %d (%d Bits)", mode.width, mode.height, mode.bitsPerPixel);
    return text;
}

std::string currentModeText(int width, int height)
{
    char text[64];
    std::snprintf(text, sizeof text, "%d x %d (16 Bits)", width, height);
    return text;
}

void ModeTables::enumerate(const ModeEnumerator& enumerator)
{
    modesStored = 0;
    modesListed = 0;
    // The bound is tested first, so index 256 is neither requested nor written.
    while (modesStored < kMaxDisplayModes && enumerator(modesStored, modes[modesStored])) {
        const DisplayMode& mode = modes[modesStored++];
        if (!isSuitableMode(mode))
            continue;
        widths[modesListed] = mode.width;
        heights[modesListed] = mode.height;
        ++modesListed;
    }
}

std::string ModeTables::listText(int position) const
{
    // The depth is not stored per position; 16 is right because isSuitableMode admits no other.
    return modeListText({widths[position], heights[position], 16});
}

}  // namespace quaverosetup
