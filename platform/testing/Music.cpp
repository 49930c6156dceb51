// The music part of the test API (platform/testing/Music.h).
#include "platform/testing/Music.h"

#include "dmusic/SoundFonts.h"

namespace platform::testing::music {

void setSystemSoundFonts(const std::vector<std::string>& paths) { dmusic::setSystemSoundFontPaths(&paths); }

void useSystemSoundFonts() { dmusic::setSystemSoundFontPaths(nullptr); }

}  // namespace platform::testing::music
