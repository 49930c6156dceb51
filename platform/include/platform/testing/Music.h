// The music stand-in, for tests: where the soundfont is searched after the TORVIK_SOUNDFONT
// setting (a machine with none makes the music classes unavailable).
#pragma once

#include <string>
#include <vector>

namespace platform::testing::music {

// Replaces the system's soundfont paths; useSystemSoundFonts restores them.
void setSystemSoundFonts(const std::vector<std::string>& paths);
void useSystemSoundFonts();

}  // namespace platform::testing::music
