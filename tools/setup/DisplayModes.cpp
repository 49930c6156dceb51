// Mode filtering and the mode texts.
#include "DisplayModes.h"

#include <cstdio>

namespace quaverosetup {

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
    modeCount_ = 0;
    listedCount_ = 0;
    while (modeCount_ < kMaxDisplayModes && enumerator(modeCount_, modes_[modeCount_])) {
        const DisplayMode& mode = modes_[modeCount_++];
        if (!isSuitableMode(mode))
            continue;
        widths_[listedCount_] = mode.width;
        heights_[listedCount_] = mode.height;
        ++listedCount_;
    }
}

std::string ModeTables::listText(int position) const
{
    return modeListText({widths_[position], heights_[position], 16});
}

}  // namespace quaverosetup
