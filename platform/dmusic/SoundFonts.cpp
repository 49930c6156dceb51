// The soundfont search (SoundFonts.h).
#include "dmusic/SoundFonts.h"

#include "platform/host.h"

#include <cstdlib>
#include <fstream>
#include <mutex>

namespace platform::dmusic {

namespace {

// Picks a soundfont by trying an environment setting and then a replaceable list of paths, taking
// the first file that opens; the content is not looked at. The search and the replacement share
// the list under one lock.
const std::vector<std::string> defaultPaths = {
    "/usr/share/sounds/sf2/default-GM.sf2",
    "/usr/share/sounds/sf2/TimGM6mb.sf2",
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",
    "/usr/share/soundfonts/default.sf2",
};

std::mutex pathsLock;
std::vector<std::string> systemPaths = defaultPaths;

bool readable(const std::string& path)
{
    return !path.empty() && std::ifstream(path, std::ios::binary).good();
}

}  // namespace

void setSystemSoundFontPaths(const std::vector<std::string>* paths)
{
    std::lock_guard<std::mutex> guard(pathsLock);
    systemPaths = paths ? *paths : defaultPaths;
}

std::string findSoundFont()
{
    // An unset or empty setting goes straight to the list. One that names an unreadable file is
    // logged, and the search still goes on.
    if (const char* setting = std::getenv("TORVIK_SOUNDFONT"); setting && *setting) {
        if (readable(setting))
            return setting;
        log(1, (std::string("dmusic: TORVIK_SOUNDFONT names no readable file: ") + setting).c_str());
    }
    // Held for the whole loop, since replacing the list meanwhile would invalidate the path being
    // tried.
    std::lock_guard<std::mutex> guard(pathsLock);
    for (const std::string& path : systemPaths)
        if (readable(path))
            return path;
    log(1, "dmusic: no General MIDI soundfont found: music is not available");
    return {};
}

}  // namespace platform::dmusic
