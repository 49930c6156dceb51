// The display-mode list of the dialog: which of the machine's modes are offered, the texts
// shown for them, and the tables that map a list position back to a resolution.
// Plain C++ only; where the modes come from is the caller's business (SdlDisplayModes.h).
#pragma once

#include <array>
#include <functional>
#include <string>

namespace quaverosetup {

// One mode as the machine reports it.
struct DisplayMode {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
};

// The tables hold this many modes; enumeration stops there, so they never overflow.
inline constexpr int kMaxDisplayModes = 256;

// True for the modes the tracker can use: 16 bits per pixel, at least 800 x 600.
bool isSuitableMode(const DisplayMode& mode);

// The list line of a mode: "1024 x 768 (16 Bits)".
std::string modeListText(const DisplayMode& mode);

// The text of the current-mode field: "800 x 600 (16 Bits)".
std::string currentModeText(int width, int height);

// Asks for mode number `index` (0, 1, 2, ...); false once there is no such mode.
using ModeEnumerator = std::function<bool(int index, DisplayMode& mode)>;

// The machine's modes as read, and the suitable ones in enumeration order. List position and
// table index are the same, because the list is never sorted.
class ModeTables {
public:
    // Reads modes 0, 1, 2, ... until the enumerator fails or kMaxDisplayModes were read, and
    // lists the suitable ones. Modes numbered past the tables' size are never asked for.
    void enumerate(const ModeEnumerator& enumerator);

    // How many modes the machine reported (at most kMaxDisplayModes) and how many are listed.
    int modeCount() const { return modesStored; }
    int listedCount() const { return modesListed; }

    // The resolution and list text at a list position (0 <= position < listedCount()).
    int width(int position) const { return widths[position]; }
    int height(int position) const { return heights[position]; }
    std::string listText(int position) const;

private:
    std::array<DisplayMode, kMaxDisplayModes> modes{};
    std::array<int, kMaxDisplayModes> widths{};
    std::array<int, kMaxDisplayModes> heights{};
    int modesStored = 0;
    int modesListed = 0;
};

}  // namespace quaverosetup
