// libFuzzer target: arbitrary bytes as a qvr.cfg file. Reading takes exactly the whole fields
// the file holds, and writing the settings back gives those fields' bytes unchanged, with the
// defaults for the fields a short file lacks.
#include "Settings.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

using namespace quaverosetup;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The target writes qvr.cfg: not into the source tree.
    std::string dir = (std::filesystem::temp_directory_path() / "torvik-fuzz-XXXXXX").string();
    if (mkdtemp(dir.data()))
        std::filesystem::current_path(dir);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    {
        std::ofstream file(kSettingsFileName, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    Settings settings;
    if (!readSettings(kSettingsFileName, settings))
        std::abort();
    Settings decoded;
    static constexpr std::size_t fieldEnds[] = {4, 8, 12, 13, 14};
    int whole = 0;
    for (std::size_t end : fieldEnds)
        whole += size >= end ? 1 : 0;
    if (decodeSettings(data, size, decoded) != whole)
        std::abort();

    // A field cut short keeps its default whole: the fields the file held, then the defaults.
    std::size_t held = whole ? fieldEnds[whole - 1] : 0;
    std::array<std::uint8_t, kSettingsFileSize> expected = encodeSettings(Settings{});
    std::memcpy(expected.data(), data, held);
    if (!writeSettings(kSettingsFileName, settings))
        std::abort();
    std::ifstream back(kSettingsFileName, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(back)), std::istreambuf_iterator<char>());
    if (bytes.size() != kSettingsFileSize
        || std::memcmp(bytes.data(), expected.data(), kSettingsFileSize) != 0)
        std::abort();
    return 0;
}
