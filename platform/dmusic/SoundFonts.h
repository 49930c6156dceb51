// Where the General MIDI soundfont comes from: the setting TORVIK_SOUNDFONT first, then the
// system's usual paths. The test API can replace the system paths.
#pragma once

#include <string>
#include <vector>

namespace platform::dmusic {

// The first readable soundfont file of the search, or an empty string when there is none.
std::string findSoundFont();

// Replaces the system paths searched after the setting (for the test API); null restores the
// defaults.
void setSystemSoundFontPaths(const std::vector<std::string>* paths);

}  // namespace platform::dmusic
